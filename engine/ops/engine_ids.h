// The numbers of the engine's query and command interface: query ids, command
// codes, the frame mark of the state stack and the API error codes. Where a
// query and a command share a number, the query reads what the command sets
// (CMD_SELECT_DISK selects the disk whose id QUERY_DISK_ID returns).
//
// The figures and options of file systems with structure (none of which
// this system contains, so they read 0) have no meaning beyond where they
// are kept: QUERY_INFO_FORMAT_WORD, _BYTE and _VALUE read a partition's own
// values of the target parameters that CMD_OPTION_FORMAT_WORD, _BYTE and
// _VALUE set; QUERY_INFO_EXTRA_FIGURE_A to _O read the extra figures of
// partition_info, lettered in the order of the record; CMD_OPTION_SWITCH_A
// and _B set two switches of the target options. The _BIT_n ids stand for
// bit n of the file-system option bits (bit 0 selects FAT12).
#pragma once

#include <cstdint>

// ------------------------------------------------------------------ queries

enum : uint32_t {
  QUERY_HOLDER_ACTIVE = 2,
  QUERY_COMPUTER_IS_ARCHIVE = 4,
  QUERY_COMPUTER_IS_LOCAL = 5,
  QUERY_INFO_CHECKED = 17,
  QUERY_DISK_ANALYSED = 19,
  QUERY_HOLDER_MARKED = 20,
  QUERY_COMPUTER_ID = 28,
  QUERY_PARTITION_NUMBER = 31,
  QUERY_DISK_ID = 32,
  QUERY_DISK_POSITION = 33,
  QUERY_DISK_VALUE = 34,
  QUERY_HIDDEN_STATE = 36,
  QUERY_HOLDER = 37,
  QUERY_HOLDER_ID = 38,
  QUERY_INFO_LABEL = 39,
  QUERY_DISK_LBA_TYPE_MODE = 40,
  QUERY_LETTER = 41,
  QUERY_VOLUME_LABEL = 44,
  QUERY_PARTITION_TYPE = 48,
  QUERY_HOLDER_TAG = 49,
  QUERY_PLUGIN_VALUE = 50,
  QUERY_HOLDER_SLOT = 53,
  QUERY_OP_SOURCE_SET = 55,
  QUERY_NO_FS_DETAILS = 56,
  QUERY_HOLDER_DISK_ID = 57,
  QUERY_HOLDER_START = 59,
  // The partition may end past the largest size its FAT12/16 layout can use.
  QUERY_OP_PAST_FAT16_LIMIT = 60,
  QUERY_INFO_SECTORS_PER_BLOCK = 61,
  QUERY_OPTION_SWITCH_A = 62,
  QUERY_INFO_FORMAT_WORD = 63,
  QUERY_INFO_FORMAT_BYTE = 64,
  QUERY_FS_KIND = 65,
  QUERY_INFO_FORMAT_VALUE = 66,
  QUERY_OPTION_SWITCH_B = 67,
  // 1 the bit is off, 2 it is on.
  QUERY_INFO_OPTION_BIT_2 = 68,
  QUERY_INFO_OPTION_BIT_3 = 69,
  QUERY_INFO_OPTION_BIT_1 = 70,
  QUERY_IS_PRIMARY = 71,
  QUERY_INFO_CLUSTER_BYTES = 72,
  QUERY_HOLDER_SECTORS = 73,
  QUERY_HOLDER_IS_EXTENDED_START = 74,
  QUERY_BATCH_PENDING = 80,
  QUERY_DISK_BATCH_MARK = 81,
  QUERY_BATCH_ACTIVE = 82,
  QUERY_BATCH_TARGET = 83,
  QUERY_HOLDER_BATCH_MARK = 84,
  QUERY_BATCH_VALUE = 85,
  QUERY_BATCH_HOLDER = 86,
  QUERY_CANCEL_REQUESTED = 87,
  QUERY_CHECK_MODE = 89,
  QUERY_VOLUME_UNLOCKED = 91,
  QUERY_DISK_VOLUMES_LOCKED = 92,
  QUERY_DISK_STANDALONE_LETTERS = 93,
  QUERY_API_ERROR = 95,
  QUERY_VOLUME_STATE = 96,
  QUERY_ARCHIVE_LETTER = 97,
  QUERY_NO_VOLUME_UNLOCK = 98,
  QUERY_NO_COMMIT_REFRESH = 99,
  QUERY_JOURNAL_VIEW = 100,
  QUERY_VIEW_ENTRY_SET = 101,
  QUERY_VIEW_AFTER = 102,
  QUERY_USE_RECORDED_VALUES = 103,
  QUERY_LIST_INCLUDE_TABLES = 104,
  QUERY_LIST_COMPUTER_FILTER = 105,
  QUERY_LIST_DESCENDING = 106,
  QUERY_LIST_DISK_FILTER = 107,
  QUERY_LETTER_SCHEME = 108,
  QUERY_LIST_SORT_KIND = 109,
  QUERY_LIST_BY_NUMBER = 110,
  QUERY_NUMBER_SCHEME = 111,
  QUERY_LIST_EXCLUDE_FREE = 112,
  QUERY_JOURNAL_OFF = 115,
  // The disk and the second boot-sector location of the last partition an
  // operation wrote.
  QUERY_LAST_WRITTEN_DISK = 116,
  QUERY_LAST_WRITTEN_BOOT_LOCATION = 117,
  QUERY_HOLDER_BOOT_MANAGER = 121,
  QUERY_HOLDER_PLUGIN = 122,
  QUERY_INFO_BLOCK_COUNT = 123,
  QUERY_INFO_RESERVED_BLOCKS = 124,
  QUERY_INFO_FREE_BLOCKS = 125,
  QUERY_ANY_COMPUTER_FLAGGED = 126,
  QUERY_OS_MOUNTS_KIND = 127,
  QUERY_COMPUTER_MODE7 = 128,
  QUERY_COMPUTER_STATUS = 129,
  QUERY_PENDING_OP_TYPE = 130,
  QUERY_OP_START = 131,
  // The target options of the operation being prepared, as the commands of
  // the same names set them; the bits answer 0 not set, 1 off, 2 on.
  QUERY_OPTION_FORMAT_LEVEL = 132,
  QUERY_OPTION_FORMAT_WORD = 133,
  QUERY_OPTION_FORMAT_BYTE = 134,
  QUERY_OPTION_FORMAT_VALUE = 135,
  QUERY_OPTION_BIT_2 = 136,
  QUERY_OPTION_BIT_3 = 137,
  QUERY_OPTION_BIT_1 = 138,
  QUERY_OPTION_CLUSTER_BYTES = 139,
  QUERY_INFO_EXTRA_FIGURE_J = 140,
  QUERY_INFO_EXTRA_FIGURE_K = 141,
  QUERY_INFO_EXTRA_FIGURE_G = 142,
  QUERY_DISK_ARCHIVE_VALUE = 143,
  QUERY_DISK_DRIVE_EXTRA = 144,
  QUERY_DISK_RESERVED_VALUE = 145,  // always 0
  QUERY_DISK_BIOS_NUMBER = 146,
  QUERY_DISK_DRIVE_TEXT = 147,
  QUERY_DISK_SECTORS_READ = 148,
  QUERY_DISK_SECTORS_WRITTEN = 149,
  QUERY_DISK_MARKED = 150,
  QUERY_DISK_BIOS_KNOWN = 151,
  QUERY_DISK_BUS_TYPE = 152,
  QUERY_DISK_ADAPTER = 153,
  QUERY_DISK_BUS = 154,
  QUERY_DISK_DEVICE = 155,
  QUERY_DISK_BIOS_GEOMETRY_VALID = 156,
  QUERY_DISK_IS_LIVE = 157,
  QUERY_DISK_HAS_BOOT_MANAGER = 158,
  QUERY_DISK_EXCLUSIVE = 159,
  QUERY_DISK_MODEL = 160,
  QUERY_DISK_CHS_SECTOR_LIMIT = 161,
  QUERY_DISK_SIGNATURE = 162,
  QUERY_DISK = 163,
  QUERY_DISK_LAST_SECTOR = 164,
  QUERY_DISK_READ_SPEED = 165,
  QUERY_DISK_SYSTEM_NAME = 166,
  QUERY_DISK_OVERLAY_TYPE = 167,
  QUERY_DISK_COUNT = 168,
  QUERY_INFO_EXTRA_FIGURE_A = 169,
  QUERY_INFO_FAT_BITS = 170,
  QUERY_INFO_EXTRA_FIGURE_M = 171,
  QUERY_INFO_EXTRA_FIGURE_F = 172,
  QUERY_INFO_FREE_SECTORS = 173,
  QUERY_REGION_START = 174,
  QUERY_COMPUTER_FREE_LETTERS = 175,
  QUERY_REGION_SECTORS = 176,
  QUERY_INFO_ERROR_CODE = 177,
  QUERY_INFO_ERROR_TEXT = 178,
  QUERY_FS_DETAIL_COUNT = 179,
  QUERY_INFO_SIZE_SECTORS = 180,
  QUERY_INFO_FS_FIGURE = 181,
  QUERY_PLAN_START = 182,
  QUERY_PLAN_SECTORS = 183,
  QUERY_JOURNAL_COUNT = 184,
  QUERY_INFO_EXTRA_FIGURE_C = 185,
  QUERY_INFO_EXTRA_FIGURE_D = 186,
  QUERY_INFO_EXTRA_FIGURE_E = 187,
  QUERY_OP_ON_CURRENT = 188,
  QUERY_PLAN_VALID = 189,
  QUERY_HOLDER_IN_EXTENDED = 190,
  QUERY_HOLDER_IS_EXTENDED = 191,
  QUERY_HOLDER_IS_LOGICAL = 192,
  QUERY_IS_FREE = 193,
  QUERY_FS_RECOGNIZED = 194,
  QUERY_HOLDER_HAS_SNAPSHOT_INFO = 195,
  QUERY_IS_ROOT_TABLE = 196,
  QUERY_IS_PARTITION = 197,
  QUERY_PLAN_KIND_FORCED = 198,
  QUERY_IS_TABLE = 199,
  QUERY_VOLUME_OPEN = 200,
  QUERY_INFO_EXTRA_FIGURE_N = 201,
  QUERY_SCHEME_VALUE = 202,
  QUERY_INFO_EXTRA_FIGURE_H = 203,
  QUERY_INFO_EXTRA_FIGURE_I = 204,
  QUERY_DISK_MAX_CYLINDER = 206,
  QUERY_DISK_CHS_CYLINDER_LIMIT = 207,
  QUERY_DISK_MAX_HEAD = 208,
  QUERY_DISK_SECTORS_PER_TRACK = 209,
  // The lower and upper limit of the planned region's size.
  QUERY_PLAN_MIN_SECTORS = 210,
  QUERY_PLAN_MAX_SECTORS = 211,
  QUERY_COMPUTER_REBOOT_NEEDED = 212,
  QUERY_VOLUME_LOCK_COUNT = 213,
  QUERY_SCHEME_NUMBER = 214,
  QUERY_VIEW_CODE = 215,
  QUERY_VIEW_COST = 216,
  QUERY_PENDING_COUNT = 217,
  QUERY_COMPUTER_MODE = 219,
  // In the journal view: the current estimate record's argument.
  QUERY_VIEW_ARGUMENT = 221,
  QUERY_VOLUME_FREE = 220,
  QUERY_OPEN_ERROR_CODE = 222,
  QUERY_OPEN_ERROR_TEXT = 223,
  QUERY_INFO_EXTRA_FIGURE_B = 224,
  QUERY_INFO_EXTRA_FIGURE_O = 225,
  QUERY_SECTOR_SIZE = 226,
  QUERY_INFO_VOLUME_ID = 227,
  QUERY_INFO_EXTRA_FIGURE_L = 228,
  QUERY_LIST_LENGTH = 229,
  QUERY_STATE_DEPTH = 230,
  QUERY_HOLDER_FLAGS = 231,
  QUERY_INFO_WIDE_HIGH = 232,
  QUERY_INFO_WIDE_LOW = 233,
  QUERY_VOLUME_USAGE_HIGH = 234,
  QUERY_VOLUME_USAGE_LOW = 235,
  // The disk's sector count as its device reports it, in two 32-bit halves:
  // a disk may have more sectors than its last 32-bit sector number
  // reaches (QUERY_DISK_LAST_SECTOR + 1 is never more than 2^32).
  QUERY_DISK_DEVICE_SECTORS_HIGH = 236,
  QUERY_DISK_DEVICE_SECTORS_LOW = 237,
  // For a partition table inside an extended partition (an EBR), the last
  // sector of that extended partition as the MBR's entry gives it: the
  // space its chain may use, known even where a table of the chain could
  // not be read. 0 for every other holder.
  QUERY_EXTENDED_LAST_SECTOR = 238,
};

// Valid query ids lie in this range; not every number in it is defined.
inline constexpr uint32_t first_query_id = 2;
inline constexpr uint32_t last_query_id = 238;

// ------------------------------------------------------------------ commands
//
// Every argument is one engine_word (engine/ops/engine.h), taken whole: a
// command whose argument numbers or counts sectors (takes_sector_argument)
// refuses a value past 32 bits with API_ERR_NO_REGION rather than take it
// modulo 2^32, since the MBR tables number sectors in 32 bits, as
// CMD_SET_TYPE refuses a type past 0xFF. (CMD_SELECT_HOLDER_AT finds no
// holder at such a sector.)

enum : uint32_t {
  CMD_SET_ACTIVE = 2,
  CMD_CLEAR_MARKS = 3,
  CMD_NEXT_ARCHIVE_COMPUTER = 4,
  CMD_SELECT_LOCAL_COMPUTER = 5,
  // Start preparing an operation: move or resize the current partition in
  // place, copy it to a new place (with its data, or without when it has no
  // detail record), or create a new partition in free space.
  CMD_PREPARE_MODIFY = 6,
  CMD_PREPARE_COPY = 7,
  CMD_PREPARE_COPY_WITHOUT_DATA = 8,
  CMD_PREPARE_CREATE = 9,
  CMD_DELETE = 10,
  CMD_FINISH = 11,
  CMD_NEXT_HOLDER = 12,
  CMD_SELECT_NEXT_HOLDER_ANY = 13,
  CMD_CREATE_LOCAL_COMPUTER = 14,
  CMD_BATCH_RESET = 16,
  CMD_OPEN_PARTITION = 17,
  CMD_CLOSE_COMPUTER = 18,
  CMD_ANALYSE_DISK = 19,
  CMD_MARK_HOLDER = 20,
  CMD_REPLAY_OPTIONS = 21,
  CMD_NEXT_IN_LIST = 22,
  CMD_PUSH_LETTER_SETTINGS = 23,
  // Reads the tables of the disks written behind the engine's back again
  // [disk id, 0 for all] (engine/ops/table_reread.h).
  CMD_REREAD_TABLES = 24,
  // Ends the operation being prepared without carrying it out, as a finish
  // whose plan fails ends it, but without an error (API_ERR_NO_PLAN when
  // none is prepared). The journal takes it in place of a refused command
  // that ended the operation so.
  CMD_DROP_OPERATION = 25,
  CMD_INIT_DISK = 27,
  CMD_SELECT_COMPUTER = 28,
  CMD_COPY_DISK = 29,
  CMD_COPY_MBR = 30,
  CMD_SELECT_HOLDER_BY_NUMBER = 31,
  CMD_SELECT_DISK = 32,
  CMD_SELECT_DISK_AT = 33,
  CMD_SET_DISK_VALUE = 34,
  CMD_SELECT_HOLDER_AT = 35,
  // [0 visible, 1 hidden by type, 2 hidden by a zeroed type] Refused with
  // API_ERR_TYPE_REFUSED above 2 and for a state the partition's table
  // cannot carry: an MBR without the boot manager's record hides only a FAT
  // or NTFS type, by type (1).
  CMD_SET_HIDDEN = 36,
  CMD_SELECT_HOLDER = 37,
  CMD_SELECT_HOLDER_BY_ID = 38,
  // [pointer to the label] Reads 64 bytes (fs_label_size) from it, the
  // label's full size whatever the file system; a null pointer is an empty
  // label.
  CMD_SET_LABEL = 39,
  CMD_SET_LBA_TYPE_MODE = 40,
  CMD_SET_LETTER = 41,
  CMD_NOP = 42,
  CMD_OPEN_ARCHIVE = 43,
  CMD_SELECT_HOLDER_BY_VOLUME = 44,
  CMD_POP_STATE = 45,
  CMD_PUSH_STATE = 46,
  CMD_SELECT_SLOT = 47,
  // [type byte] Refused with API_ERR_TYPE_REFUSED past 0xFF, for type 0, for
  // a type that changes how the whole disk is read (is_disk_reading_type:
  // extended, overlay and GPT protective types) and for one under which the
  // partition's table cannot carry its hidden state.
  CMD_SET_TYPE = 48,
  CMD_SET_HOLDER_TAG = 49,
  CMD_PLUGIN_OP = 50,
  CMD_WIPE = 51,
  CMD_SET_SLOT = 53,
  CMD_OP_USE_SOURCE = 55,
  CMD_OP_RESET_TYPE = 56,
  CMD_OP_DISK = 57,
  CMD_OP_HOLDER = 58,
  CMD_OP_START = 59,  // [first sector, 32 bits]
  CMD_OP_PAST_FAT16_LIMIT = 60,
  CMD_OPTION_FORMAT_LEVEL = 61,
  CMD_OPTION_SWITCH_A = 62,
  CMD_OPTION_FORMAT_WORD = 63,
  CMD_OPTION_FORMAT_BYTE = 64,
  CMD_OP_FS_KIND = 65,
  CMD_OPTION_FORMAT_VALUE = 66,
  CMD_OPTION_SWITCH_B = 67,
  // 0 leaves the bit unset, 1 sets it off, 2 on.
  CMD_OPTION_BIT_2 = 68,
  CMD_OPTION_BIT_3 = 69,
  CMD_OPTION_BIT_1 = 70,
  CMD_OP_PRIMARY = 71,
  CMD_OPTION_CLUSTER_BYTES = 72,
  CMD_OP_SECTORS = 73,       // [sector count, 32 bits]
  CMD_OP_RECOVER_MODE = 74,  // 0 off, 1 or 2 on
  CMD_SET_ARCHIVE_SPEED = 78,
  CMD_BATCH_TARGET = 79,
  CMD_BATCH_RUN = 80,
  CMD_SET_DISK_BATCH_MARK = 81,
  CMD_BATCH_ACTIVE = 82,
  CMD_BATCH_DATA = 83,
  CMD_SET_HOLDER_BATCH_MARK = 84,
  CMD_BATCH_VALUE = 85,
  CMD_BATCH_HOLDER = 86,
  CMD_CANCEL = 87,
  CMD_RUN_JOB = 88,
  CMD_CHECK_MODE = 89,
  CMD_COPY_GEOMETRY = 90,
  CMD_REBUILD_PLAN = 91,
  CMD_LOCK_DISK_VOLUMES = 92,
  CMD_SET_STANDALONE_LETTERS = 93,
  CMD_NEXT_DISK = 94,
  CMD_SET_API_ERROR = 95,
  CMD_LOCK_VOLUME = 96,
  CMD_SET_ARCHIVE_LETTER = 97,
  CMD_NO_VOLUME_UNLOCK = 98,
  CMD_NO_COMMIT_REFRESH = 99,
  CMD_JOURNAL_VIEW = 100,
  CMD_VIEW_NEXT = 101,
  CMD_VIEW_AFTER = 102,
  CMD_USE_RECORDED_VALUES = 103,
  CMD_LIST_INCLUDE_TABLES = 104,
  CMD_LIST_COMPUTER_FILTER = 105,
  CMD_LIST_DESCENDING = 106,
  CMD_LIST_DISK_FILTER = 107,
  CMD_LETTER_SCHEME = 108,
  CMD_LIST_SORT_KIND = 109,
  CMD_LIST_BY_NUMBER = 110,
  CMD_NUMBER_SCHEME = 111,
  CMD_LIST_EXCLUDE_FREE = 112,
  CMD_RECORD_OPTIONS = 114,
  CMD_JOURNAL_OFF = 115,
  CMD_SET_LAST_WRITTEN_DISK = 116,
  CMD_SET_LAST_WRITTEN_BOOT_LOCATION = 117,  // [sector, 32 bits]
};

inline constexpr bool takes_sector_argument(uint32_t code) {
  return code == CMD_OP_START || code == CMD_OP_SECTORS || code == CMD_SET_LAST_WRITTEN_BOOT_LOCATION;
}

// Valid command codes lie in this range; not every number in it is defined.
inline constexpr uint32_t first_command_code = 2;
inline constexpr uint32_t last_command_code = 117;

// Commands that answer at once and are never journaled: the codes from
// CMD_BATCH_RESET to CMD_PUSH_LETTER_SETTINGS, and the switches from
// CMD_SET_ARCHIVE_SPEED to the last code, whose saving and restoring on the
// state stack is not journaled either.
inline constexpr uint32_t first_immediate_code = CMD_BATCH_RESET;
inline constexpr uint32_t last_immediate_code = CMD_PUSH_LETTER_SETTINGS;
inline constexpr uint32_t first_switch_code = CMD_SET_ARCHIVE_SPEED;
inline constexpr uint32_t last_switch_code = last_command_code;

// Takes a whole argument word too: the id a push or pop of state names.
inline constexpr bool is_switch_code(uint64_t code) { return code >= first_switch_code && code <= last_switch_code; }

// Pushed and popped with CMD_PUSH_STATE / CMD_POP_STATE: a frame mark.
inline constexpr uint32_t STATE_MARK = 113;

// CMD_SELECT_HOLDER_BY_ID with this id selects the partition of the
// operation being prepared, whatever its unique id comes out as.
inline constexpr uint32_t OPERATION_HOLDER_ID = 1;

// The parameter codes of the operation being prepared; record mode keeps
// one saved argument for each code of the wider range.
inline constexpr uint32_t first_parameter_code = CMD_OP_USE_SOURCE;
inline constexpr uint32_t last_parameter_code = CMD_OP_RECOVER_MODE;
inline constexpr uint32_t first_recorded_code = CMD_SET_SLOT;
inline constexpr uint32_t last_recorded_code = 75;
inline constexpr uint32_t recorded_code_count = last_recorded_code - first_recorded_code + 1;

// ------------------------------------------------------------------ API errors

enum : uint32_t {
  API_ERR_NONE = 0,
  API_ERR_NO_PLAN = 1,         // no operation is being prepared
  API_ERR_NO_REGION = 2,       // no free region fits the operation
  API_ERR_NO_DISK = 3,         // no current disk
  API_ERR_NO_ARGUMENT = 4,     // batch run without an archive writer
  API_ERR_NO_PLACE = 5,        // the data mover could not compute the layout
  API_ERR_BAD_ID = 6,          // unknown query id or command code
  API_ERR_NO_HOLDER = 7,       // no current holder, or not of the needed kind
  API_ERR_EXEC_FAILED = 8,     // an operation's data-mover step failed
  API_ERR_DISK_MISMATCH = 11,  // source disk not live or of another sector size
  API_ERR_NO_ROOM = 12,        // no room for the prepared partition
  API_ERR_LABEL_FAILED = 13,
  API_ERR_POP_EMPTY = 14,    // nothing to pop
  API_ERR_OPEN_FAILED = 15,  // re-probing the partition gave an error text
  API_ERR_MOVE_FAILED = 16,
  API_ERR_TYPE_REFUSED = 17,
  API_ERR_NOT_COMPUTED = 18,    // a planned value asked before it was computed
  API_ERR_NO_COMPUTER = 19,     // no current computer
  API_ERR_CHECK_MISMATCH = 20,  // check mode found a different value
  API_ERR_BATCH_FAILED = 21,
  API_ERR_NOT_EXCLUSIVE = 22,  // the disk was opened without exclusive access
  API_ERR_PLUGIN_REFUSED = 23,
  API_ERR_INIT_DISK = 24,
  // A change failed and so did its way back, which stopped where every
  // partition the disk's tables name holds its data, but for a move over
  // its own sectors whose data was on the way (engine/ops/change_plan.h);
  // the disk's tables were read again.
  API_ERR_WAY_BACK_FAILED = 25,
};

// Start flags of engine_start.
enum : uint32_t {
  START_KEEP_JOURNAL = 0x100,  // commands are journaled, applied by engine_commit
  START_NO_LOCAL_COMPUTER = 0x200,
};
