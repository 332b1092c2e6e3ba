/*
 * Tests stddisk through memory_disk, a plain_disk whose raw_transfer logs every call and copies
 * sectors to and from a byte vector. transfer is expected to refuse overflowing ranges, unknown
 * operations and missing buffers before the device is asked, and to keep 32-bit read and write
 * counters and the written flags. set_sector_size grows a process-wide shared buffer that never
 * shrinks. set_model normalizes blanks, and disk ids come from a counter that takes back only the
 * newest id. Read speed is sampled against a clock swapped in through set_disk_clock. The 1-based
 * disk list of da_computer is checked through both its forward and backward links, and finally the
 * process-wide I/O error callback slot, which the test puts back as it found it.
 */
#include "engine/model/disk.h"

#include "engine/model/computer.h"

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A disk over memory, for what needs no device.
class memory_disk : public plain_disk {
 public:
  // The vector holds sectors × 512 bytes and last_sector is the highest index, so the default of
  // 64 gives sectors 0..63.
  explicit memory_disk(uint32_t sectors = 64) : bytes(size_t(sectors) * 512) { last_sector = sectors - 1; }
  // Every call is recorded first, so tests can tell whether transfer reached the device at all.
  // fail_all then fails each call. A sync succeeds without touching bytes, and any range beyond
  // the vector fails.
  bool raw_transfer(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t& done) override {
    calls.push_back({operation, first, count});
    if (fail_all) return false;
    if (operation == IO_SYNC) return true;
    // Offsets are computed in size_t, so first × sector_size cannot wrap at 32 bits.
    const size_t at = size_t(first) * sector_size, n = size_t(count) * sector_size;
    if (at + n > bytes.size()) return false;
    if (n == 0) return true;  // no bytes: the buffer may be null
    if (operation == IO_READ) std::memcpy(buffer, bytes.data() + at, n);
    if (operation == IO_WRITE) std::memcpy(bytes.data() + at, buffer, n);
    return true;
  }
  struct call {
    int operation;
    uint32_t first, count;
  };
  std::vector<uint8_t> bytes;
  std::vector<call> calls;
  bool fail_all = false;
};

// Answers every error prompt with ignore, to show that a failed synchronize is neither retried nor
// turned into success by that answer.
int ignoring_callback(uint32_t, int, uint32_t) { return IO_DECISION_IGNORE; }

// ------------------------------------------------------------ transfer

TEST(stddisk_transfer, RangesPastTheLastSectorNumberAreRefusedUntouched) {
  memory_disk d;
  std::vector<uint8_t> buf(4 * 512);
  struct range {
    uint32_t first, count;
  };
  // Each range ends past sector 0xFFFFFFFF: 0xFFFFFFFF + 2, 0xFFFFFFFE + 4 and 2 + 0xFFFFFFFF all
  // overflow 32 bits. done starts at 7 to show that the refusal sets it to 0.
  for (const range r : {range{0xFFFFFFFFu, 2}, range{0xFFFFFFFEu, 4}, range{2, 0xFFFFFFFFu}}) {
    uint32_t done = 7;
    EXPECT_FALSE(d.transfer(IO_READ, r.first, buf.data(), r.count, &done)) << r.first;
    EXPECT_EQ(done, 0u);
    EXPECT_FALSE(d.transfer(IO_WRITE, r.first, buf.data(), r.count, &done)) << r.first;
  }
  // Nothing reached the device, in particular not sector 0 by wrapping around.
  EXPECT_TRUE(d.calls.empty());
  EXPECT_EQ(d.sectors_read, 0u);
  EXPECT_EQ(d.written, 0);
  // A range ending exactly at the last sector number is passed to the device.
  EXPECT_FALSE(d.transfer(IO_READ, 0xFFFFFFFFu, buf.data(), 1, nullptr));
  ASSERT_FALSE(d.calls.empty());
  EXPECT_EQ(d.calls.front().first, 0xFFFFFFFFu);
}

TEST(stddisk_transfer, CountersAndWrittenFlags) {
  memory_disk d;
  std::vector<uint8_t> buf(8 * 512);
  // some_sector_written is a process-wide flag. Clearing it first keeps writes from earlier tests
  // from showing here.
  clear_some_sector_written();
  ASSERT_TRUE(d.transfer(IO_READ, 0, buf.data(), 8, nullptr));
  ASSERT_TRUE(d.transfer(IO_READ, 8, buf.data(), 3, nullptr));
  // 8 + 3 = 11 sectors read, counted in both read counters. Reads leave written and the global
  // flag untouched.
  EXPECT_EQ(d.sectors_read, 11u);
  EXPECT_EQ(d.sectors_read_since_start, 11u);
  EXPECT_EQ(d.written, 0);
  EXPECT_FALSE(some_sector_written());
  ASSERT_TRUE(d.transfer(IO_WRITE, 2, buf.data(), 5, nullptr));
  // A write of 5 sectors counts in sectors_written and speed_sectors_written and sets both the
  // disk's written flag and the global one.
  EXPECT_EQ(d.sectors_written, 5u);
  EXPECT_EQ(d.speed_sectors_written, 5u);
  EXPECT_EQ(d.written, 1);
  EXPECT_TRUE(some_sector_written());
  // Counters are 32-bit and wrap.
  d.sectors_read = 0xFFFFFFFEu;
  ASSERT_TRUE(d.transfer(IO_READ, 0, buf.data(), 3, nullptr));
  EXPECT_EQ(d.sectors_read, 1u);
  // A plain disk reports a synchronize done and leaves the flag for its device.
  uint32_t done = 0;
  // done reports the count passed in, 1, even though no sectors move.
  EXPECT_TRUE(d.transfer(IO_SYNC, 0, nullptr, 1, &done));
  EXPECT_EQ(done, 1u);
}

TEST(stddisk_transfer, FailedSynchronizeIsNotRetriedOrIgnored) {
  memory_disk d;
  d.fail_all = true;
  // The ignoring callback is installed only for this one transfer, and the old callback is put
  // back before any check can fail.
  io_error_callback_fn old = set_io_error_callback(ignoring_callback);
  uint32_t done = 5;
  EXPECT_FALSE(d.transfer(IO_SYNC, 0, nullptr, 1, &done));
  set_io_error_callback(old);
  EXPECT_EQ(done, 0u);
  // A single recorded call shows the synchronize went to the device once and was not retried.
  EXPECT_EQ(d.calls.size(), 1u);
}

TEST(stddisk_transfer, UnknownOperationsAndMissingBuffersAreRefused) {
  memory_disk d;
  std::vector<uint8_t> buf(512);
  // Each code is refused before the device, and done is zeroed.
  for (int op : {0, 1, int(IO_VERIFY), 6, -3}) {
    uint32_t done = 5;
    EXPECT_FALSE(d.transfer(op, 0, buf.data(), 1, &done)) << op;
    EXPECT_EQ(done, 0u);
  }
  // A nonzero count with a null buffer is refused before the device too.
  EXPECT_FALSE(d.transfer(IO_READ, 0, nullptr, 1, nullptr));
  EXPECT_TRUE(d.calls.empty());
  // A count of 0 needs no buffer.
  EXPECT_TRUE(d.transfer(IO_READ, 0, nullptr, 0, nullptr));
}

// A count of 0 answers true with done 0, even though the device here fails every call.
TEST(stddisk_transfer, ZeroCountThatFailsOnTheDeviceIsDone) {
  memory_disk d;
  d.fail_all = true;
  uint32_t done = 5;
  EXPECT_TRUE(d.transfer(IO_READ, 0, nullptr, 0, &done));
  EXPECT_EQ(done, 0u);
}

// ------------------------------------------------------------ sector size

TEST(stddisk_sector_size, GrowsTheSharedBufferAlignedAndNeverShrinksIt) {
  memory_disk d;
  EXPECT_EQ(d.sector_size, 512u);
  ASSERT_GE(shared_sector_buffer_size(), 512u);
  ASSERT_TRUE(d.set_sector_size(4096));
  EXPECT_EQ(d.sector_size, 4096u);
  ASSERT_GE(shared_sector_buffer_size(), 4096u);
  const uint32_t grown = shared_sector_buffer_size();
  // The buffer's address is a multiple of its own size.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(shared_sector_buffer()) % grown, 0u);
  // The whole buffer is usable.
  std::memset(shared_sector_buffer(), 0xA5, grown);
  uint8_t* const buffer = shared_sector_buffer();
  // Going back to 512 keeps the larger buffer at the same address, so the shared buffer is never
  // reallocated smaller.
  ASSERT_TRUE(d.set_sector_size(512));
  EXPECT_EQ(d.sector_size, 512u);
  EXPECT_EQ(shared_sector_buffer_size(), grown);
  EXPECT_EQ(shared_sector_buffer(), buffer);
}

TEST(stddisk_sector_size, RefusesZeroAndNonPowersOfTwo) {
  memory_disk d;
  ASSERT_TRUE(d.set_sector_size(1024));
  const uint32_t buffer_size = shared_sector_buffer_size();
  // 0, values that are not powers of two and 0xFFFFFFFF are refused, leaving the sector size at
  // 1024 and the buffer size as it was.
  for (uint32_t size : {0u, 3u, 513u, 1000u, 4097u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(d.set_sector_size(size)) << size;
    EXPECT_EQ(d.sector_size, 1024u) << size;
  }
  EXPECT_EQ(shared_sector_buffer_size(), buffer_size);
  // 1 is 2 to the power 0, so it is accepted.
  EXPECT_TRUE(d.set_sector_size(1));
}

// ------------------------------------------------------------ model text

struct model_case {
  const char* name;
  std::string in;
  const char* out;  // null: no model
};
// Makes gtest print only the case name when it reports a parameter.
void PrintTo(const model_case& c, std::ostream* os) { *os << c.name; }

class stddisk_model : public testing::TestWithParam<model_case> {};

TEST_P(stddisk_model, BlanksAndControlsBecomeSingleInnerBlanks) {
  memory_disk d;
  // Starting from a model of "old" shows that blank or empty text clears an existing model rather
  // than leaving it in place.
  d.set_model("old", 3);
  d.set_model(GetParam().in.data(), GetParam().in.size());
  if (GetParam().out)
    ASSERT_STREQ(d.model(), GetParam().out);
  else
    EXPECT_EQ(d.model(), nullptr);
}

// Runs of blanks, tabs, line ends and control bytes become a single inner blank, and leading and
// trailing ones are dropped. Because the length is passed explicitly, an inner NUL counts as a
// blank too. Bytes above 0x7F are kept as they are. The lambda turns each case name into the test
// name.
INSTANTIATE_TEST_SUITE_P(Texts, stddisk_model,
                         testing::Values(model_case{"Plain", "WDC WD10EZEX", "WDC WD10EZEX"},
                                         model_case{"LeadingTabCrTrailing", "  Disk\tModel\r42   ", "Disk Model 42"},
                                         model_case{"RunsCollapse", "A \t\r\n\x01 B", "A B"},
                                         model_case{"InnerNul", std::string("A\0B", 3), "A B"},
                                         model_case{"HighBytesKept", "Dis\xE9que", "Dis\xE9que"},
                                         model_case{"OnlyBlanks", " \t \r ", nullptr},
                                         model_case{"Empty", "", nullptr}),
                         [](const testing::TestParamInfo<model_case>& i) { return std::string(i.param.name); });

TEST(stddisk_model, NullTextClearsTheModel) {
  memory_disk d;
  d.set_model("x", 1);
  // A null pointer clears the model whatever length comes with it.
  d.set_model(nullptr, 5);
  EXPECT_EQ(d.model(), nullptr);
}

// ------------------------------------------------------------ ids

TEST(stddisk_ids, CountUpAndTheNewestIdIsHandedBack) {
  auto a = std::make_unique<memory_disk>();
  auto b = std::make_unique<memory_disk>();
  // Ids count up by one per disk constructed.
  EXPECT_EQ(b->id, a->id + 1);
  const uint32_t b_id = b->id;
  b.reset();
  auto c = std::make_unique<memory_disk>();
  // b was the newest disk, so its id went back to the counter and c receives it.
  EXPECT_EQ(c->id, b_id);
  // Destroying an older disk does not step the counter back.
  const uint32_t a_id = a->id;
  a.reset();
  auto d = std::make_unique<memory_disk>();
  // a is older than c, so destroying it does not move the counter. d gets b_id + 1, because c
  // still holds b_id.
  EXPECT_EQ(d->id, b_id + 1);
  EXPECT_NE(d->id, a_id);
}

// ------------------------------------------------------------ read speed

uint32_t fake_now = 0;
// The clock returns milliseconds taken from fake_now, which the tests move by hand.
uint32_t fake_clock() { return fake_now; }

class stddisk_read_speed : public testing::Test {
 protected:
  void SetUp() override {
    fake_now = 10000;
    set_disk_clock(fake_clock);
  }
  // Passing null goes back to the real clock, as the RealClockMeasuresSomething test relies on.
  void TearDown() override { set_disk_clock(nullptr); }

  void read_sectors(uint32_t n) {
    std::vector<uint8_t> buf(size_t(n) * 512);
    ASSERT_TRUE(d.transfer(IO_READ, 0, buf.data(), n, nullptr));
  }
  // 1024 sectors, enough room for the 1000-sector reads below.
  memory_disk d{1024};
};

TEST_F(stddisk_read_speed, NoMeasurementAnswersTrue) {
  // Without start_read_speed there is no measurement. The sample answers true and read_rate keeps
  // its construction value of 1.
  EXPECT_TRUE(d.sample_read_speed(false));
  EXPECT_EQ(d.read_rate, 1u);
}

TEST_F(stddisk_read_speed, RateIsBytesPerSecondOverTheMeasurement) {
  d.start_read_speed();
  read_sectors(1000);
  fake_now += 1000;
  EXPECT_TRUE(d.sample_read_speed(true));
  // 1000 sectors × 512 bytes over 1000 ms gives 512000 bytes per second. Sampling with true ends
  // the measurement, which clears speed_start_ms.
  EXPECT_EQ(d.read_rate, 1000u * 512u);
  EXPECT_EQ(d.speed_start_ms, 0u);
  // A second measurement accumulates: 3000 sectors in 2 s more.
  d.start_read_speed();
  read_sectors(1000);
  read_sectors(1000);
  read_sectors(1000);
  fake_now += 2000;
  EXPECT_TRUE(d.sample_read_speed(true));
  // The second measurement adds to the first: 4000 sectors over 3000 ms in all, so 4000 × 512 / 3
  // = 682666 bytes per second after integer division.
  EXPECT_EQ(d.read_rate, 4000u * 512u / 3u);
}

TEST_F(stddisk_read_speed, TooShortOrTooFewSectorsGivesNoRate) {
  d.start_read_speed();
  read_sectors(500);
  // 549 ms is just under the 550 ms minimum. The sample answers false, and sampling with false
  // leaves the measurement running.
  fake_now += 549;
  EXPECT_FALSE(d.sample_read_speed(false));
  EXPECT_NE(d.speed_start_ms, 0u);

  d.start_read_speed();
  // Five seconds are long enough, but 99 sectors are too few, while 200 sectors in a later test
  // are enough. The rate stays at 1.
  read_sectors(99);
  fake_now += 5000;
  EXPECT_FALSE(d.sample_read_speed(false));
  EXPECT_EQ(d.read_rate, 1u);
}

TEST_F(stddisk_read_speed, AWriteSpoilsTheSample) {
  d.start_read_speed();
  read_sectors(500);
  std::vector<uint8_t> buf(512);
  // A write during the measurement spoils it. The sample still answers true, but read_rate is left
  // at 1.
  ASSERT_TRUE(d.transfer(IO_WRITE, 0, buf.data(), 1, nullptr));
  fake_now += 1000;
  EXPECT_TRUE(d.sample_read_speed(true));
  EXPECT_EQ(d.read_rate, 1u);
}

TEST_F(stddisk_read_speed, AClockAtZeroStillCountsAsRunning) {
  // speed_start_ms of 0 would mean no measurement is running, so starting at clock 0 must still
  // store a nonzero start.
  fake_now = 0;
  d.start_read_speed();
  EXPECT_NE(d.speed_start_ms, 0u);
  read_sectors(200);
  fake_now = 1001;
  EXPECT_TRUE(d.sample_read_speed(true));
  EXPECT_EQ(d.read_rate, 200u * 512u);
}

TEST_F(stddisk_read_speed, RealClockMeasuresSomething) {
  set_disk_clock(nullptr);
  d.start_read_speed();
  EXPECT_NE(d.speed_start_ms, 0u);
  // The real clock has barely moved since the start, so the sample answers false.
  EXPECT_FALSE(d.sample_read_speed(true));  // far below 550 ms
}

// ------------------------------------------------------------ fields

TEST(stddisk_fields, ConstructionValues) {
  memory_disk d;
  EXPECT_EQ(d.geometry.sector, 63);
  EXPECT_EQ(d.geometry.head, 15);
  EXPECT_EQ(d.exclusive, 1);
  EXPECT_EQ(d.read_rate, 1u);
  EXPECT_EQ(d.overlay_type(), overlay_type_unwalked);
  EXPECT_EQ(d.lba_type_mode(), 2);
  EXPECT_FALSE(d.bios_geometry_valid());
  EXPECT_EQ(d.chs_sector_limit(), 0u);
  EXPECT_FALSE(d.is_live());
  EXPECT_EQ(d.position_in_computer(), 0u);
  EXPECT_EQ(d.ignore_all, 0);
}

TEST(stddisk_fields, GeometryDerivesTheHighestCylinder) {
  memory_disk d(64);
  d.last_sector = 1000000;
  d.set_geometry(63, 254);
  // The cylinder is last_sector / (highest head + 1) / sectors per track: 1000000 / 255 / 63 = 62.
  // A sector count of 0 gives cylinder 0 instead of dividing by zero.
  EXPECT_EQ(d.geometry.cylinder, 1000000u / 255 / 63);
  d.set_geometry(0, 254);
  EXPECT_EQ(d.geometry.cylinder, 0u);
}

TEST(stddisk_fields, FlagPairIsSavedAndRestored) {
  memory_disk d;
  d.set_overlay_type(0);
  d.set_lba_type_mode(1);
  // The save covers both overlay_type and lba_type_mode, and the restore brings both back
  // together.
  d.save_flag_pair();
  d.set_overlay_type(0x55);
  d.set_lba_type_mode(0);
  d.restore_flag_pair();
  EXPECT_EQ(d.overlay_type(), 0);
  EXPECT_EQ(d.lba_type_mode(), 1);
}

TEST(stddisk_fields, InterfaceAddress) {
  memory_disk d;
  d.set_interface(7, 2, 3, 4);
  EXPECT_EQ(d.bus_type, 7u);
  EXPECT_EQ(d.adapter, 2u);
  EXPECT_EQ(d.bus, 3u);
  EXPECT_EQ(d.device, 4u);
}

// ------------------------------------------------------------ disk list

class disk_list : public testing::Test {
 protected:
  // Collects ids forward through next_disk and backward through prev_disk and demands that they
  // agree, so every list change is checked in both directions.
  std::vector<uint32_t> ids() const {
    std::vector<uint32_t> out;
    for (const stddisk* d = computer.first_disk; d; d = d->next_disk) out.push_back(d->id);
    std::vector<uint32_t> back;
    for (const stddisk* d = computer.last_disk; d; d = d->prev_disk) back.insert(back.begin(), d->id);
    EXPECT_EQ(out, back) << "forward and backward links disagree";
    return out;
  }
  da_computer computer;
};

TEST_F(disk_list, AppendInsertUnlinkCountAndNth) {
  auto* a = new memory_disk;
  auto* b = new memory_disk;
  auto* c = new memory_disk;
  auto* e = new memory_disk;
  computer.append_disk(a);
  computer.append_disk(c);
  computer.insert_disk_after(a, b);
  // Inserting after null puts e at the head, in front of a.
  computer.insert_disk_after(nullptr, e);
  EXPECT_EQ(ids(), (std::vector<uint32_t>{e->id, a->id, b->id, c->id}));
  EXPECT_EQ(computer.disk_count(), 4u);
  // disk_at is 1-based: 0 and count + 1 give null, 1 gives the first disk and count gives the
  // last. position_in_computer uses the same numbering.
  EXPECT_EQ(computer.disk_at(0), nullptr);
  EXPECT_EQ(computer.disk_at(1), e);
  EXPECT_EQ(computer.disk_at(4), c);
  EXPECT_EQ(computer.disk_at(5), nullptr);
  EXPECT_EQ(c->position_in_computer(), 4u);
  EXPECT_EQ(c->computer, &computer);

  computer.insert_disk_after(c, new memory_disk);  // after the last
  EXPECT_EQ(computer.disk_count(), 5u);
  // The destructor takes the disk out of the list, so the count drops back without calling
  // unlink_disk.
  delete computer.last_disk;  // a destroyed disk leaves the list by itself
  computer.unlink_disk(e);
  EXPECT_EQ(ids(), (std::vector<uint32_t>{a->id, b->id, c->id}));
  // A second unlink of a disk already out of the list changes nothing. e is still alive until the
  // delete that follows.
  computer.unlink_disk(e);  // not in the list any more: nothing happens
  EXPECT_EQ(computer.disk_count(), 3u);
  delete e;
  delete b;
  EXPECT_EQ(ids(), (std::vector<uint32_t>{a->id, c->id}));
  // Deletes a and c, the disks still listed, and leaves both ends of the list null.
  computer.destroy_all_disks();
  EXPECT_EQ(computer.disk_count(), 0u);
  EXPECT_EQ(computer.first_disk, nullptr);
  EXPECT_EQ(computer.last_disk, nullptr);
}

TEST(da_computer_ids, CountUpFromTheProcessCounter) {
  da_computer a, b;
  EXPECT_EQ(b.id, a.id + 1);
}

TEST(da_computer_ids, DestroyingTheComputerDestroysItsDisks) {
  struct counted_disk : memory_disk {
    explicit counted_disk(int& alive) : alive(alive) { ++alive; }
    ~counted_disk() override { --alive; }
    int& alive;
  };
  int alive = 0;
  auto computer = std::make_unique<da_computer>();
  computer->append_disk(new counted_disk(alive));
  computer->append_disk(new counted_disk(alive));
  ASSERT_EQ(alive, 2);
  // Destroying the computer deletes both disks it holds.
  computer.reset();
  EXPECT_EQ(alive, 0);
}

}  // namespace

namespace {

int answer_retry(uint32_t, int, uint32_t) { return IO_DECISION_RETRY; }
int answer_ignore(uint32_t, int, uint32_t) { return IO_DECISION_IGNORE; }

TEST(io_error_callback_slot, GetSetAndTheEmptySlotAnswer) {
  // The slot is process-wide, so it is emptied here and the previous callback is kept, to be put
  // back at the end.
  const io_error_callback_fn original = set_io_error_callback(nullptr);
  EXPECT_EQ(get_io_error_callback(), nullptr);
  // With no callback installed, ask_io_error answers abort.
  EXPECT_EQ(ask_io_error(1, IO_READ, 0), IO_DECISION_ABORT);
  // Each set hands back the callback it replaces.
  EXPECT_EQ(set_io_error_callback(answer_retry), nullptr);
  EXPECT_EQ(get_io_error_callback(), answer_retry);
  EXPECT_EQ(ask_io_error(1, IO_READ, 0), IO_DECISION_RETRY);
  EXPECT_EQ(set_io_error_callback(answer_ignore), answer_retry);
  EXPECT_EQ(ask_io_error(1, IO_READ, 0), IO_DECISION_IGNORE);
  set_io_error_callback(original);
}

}  // namespace
