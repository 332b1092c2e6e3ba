# The master boot program that the engine puts at the start of a rebuilt MBR.
#
# The BIOS loads sector 0 at 0000:7C00 and jumps to it with the boot drive in
# DL. The program moves itself to 0000:0600 so that the chosen partition's
# boot sector can be loaded at 7C00 in its place, finds the first active
# entry, reads that partition's first sector (disk extensions when the BIOS
# has them, else CHS from the entry; up to five attempts), applies the
# boot-manager record's patches, checks the 0xAA55 signature and jumps to it
# with DL = boot drive and DS:SI = the entry, as boot sectors expect.
#
# Failures print "MBR Error 1" (no active entry) or "MBR Error 2" (the boot
# sector could not be read or is not signed), ask for a key and hand over to
# the BIOS bootstrap, which tries the floppy first.
#
# Boot-manager record (14 bytes at 0x1AA): start sector, four saved types,
# flag byte, two patch bytes at 0x1B3/0x1B4, checksum, size 14 at 0x1B6. The
# patches are applied only when the size is 14 and the 14 bytes sum to 0:
#   0x1B3 bit 0: write the boot drive into the loaded sector at the offset
#                given by 0x1B4 (0x24 for FAT12/16, 0x40 for FAT32);
#   0x1B3 bit 1: write the partition's first sector into the hidden-sectors
#                field at 0x1C of the loaded sector.
#
# Built with tools/make_boot_code.sh into boot_code.cpp; it must stay within
# the 426 bytes before the record.

        .code16
        .text
        .globl _start

        .set load_address, 0x7c00
        .set run_address, 0x0600
        .set sector_words, 256
        .set record_offset, 0x1aa
        .set record_length, 14
        .set patch_flags_offset, 0x1b3
        .set patch_drive_field_offset, 0x1b4
        .set record_size_offset, 0x1b6
        .set entries_offset, 0x1be
        .set entry_count, 4
        .set entry_size, 16
        .set entry_type, 4
        .set entry_start, 8
        .set signature_offset, 0x1fe
        .set hidden_sectors_field, 0x1c
        .set read_attempts, 5

_start:
        cli
        xorw    %ax, %ax
        movw    %ax, %ss
        movw    $load_address, %sp
        movw    %ax, %ds
        movw    %ax, %es
        sti
        cld
        movw    $load_address, %si
        movw    $run_address, %di
        movw    $sector_words, %cx
        rep movsw
        ljmp    $0, $relocated

relocated:
        movb    %dl, boot_drive
        movw    $run_address + entries_offset, %si
        movw    $entry_count, %cx
find_active:
        testb   $0x80, (%si)
        jz      next_entry
        movb    entry_type(%si), %al
        testb   %al, %al
        jz      next_entry
        cmpb    $0x05, %al
        je      next_entry
        cmpb    $0x0f, %al
        jne     found_active
next_entry:
        addw    $entry_size, %si
        loop    find_active
        movb    $'1', %al
        jmp     fail

found_active:
        movw    %si, active_entry
        movb    $read_attempts, attempts_left
read_sector:
        movb    $0x41, %ah              # disk extensions present?
        movw    $0x55aa, %bx
        movb    boot_drive, %dl
        int     $0x13
        jc      read_by_chs
        cmpw    $0xaa55, %bx
        jne     read_by_chs
        testb   $1, %cl                 # packet access supported
        jz      read_by_chs
        movw    active_entry, %si
        movw    entry_start(%si), %ax
        movw    %ax, packet_lba
        movw    entry_start + 2(%si), %ax
        movw    %ax, packet_lba + 2
        movw    $packet, %si
        movb    $0x42, %ah              # extended read
        movb    boot_drive, %dl
        int     $0x13
        jnc     check_loaded
        jmp     retry_read
read_by_chs:
        movw    active_entry, %si
        movb    1(%si), %dh             # head (cylinder bits 10-11 on top)
        movw    2(%si), %cx             # sector, cylinder bits
        movb    boot_drive, %dl
        movw    $load_address, %bx
        movw    $0x0201, %ax            # read one sector
        int     $0x13
        jnc     check_loaded
retry_read:
        xorb    %ah, %ah                # reset the drive before trying again
        movb    boot_drive, %dl
        int     $0x13
        decb    attempts_left
        jnz     read_sector
        movb    $'2', %al
        jmp     fail

check_loaded:
        movb    $'2', %al
        cmpw    $0xaa55, load_address + signature_offset
        jne     fail
        call    patch_boot_sector
        movw    active_entry, %si
        movb    boot_drive, %dl
        ljmp    $0, $load_address

patch_boot_sector:
        cmpw    $record_length, run_address + record_size_offset
        jne     patch_done
        movw    $run_address + record_offset, %si
        movw    $record_length, %cx
        xorb    %al, %al
sum_record:
        addb    (%si), %al
        incw    %si
        loop    sum_record
        testb   %al, %al
        jnz     patch_done
        movb    run_address + patch_flags_offset, %al
        testb   $1, %al
        jz      patch_hidden_sectors
        xorb    %bh, %bh
        movb    run_address + patch_drive_field_offset, %bl
        movb    boot_drive, %dl
        movb    %dl, load_address(%bx)
patch_hidden_sectors:
        testb   $2, %al
        jz      patch_done
        movw    active_entry, %si
        movw    entry_start(%si), %bx
        movw    %bx, load_address + hidden_sectors_field
        movw    entry_start + 2(%si), %bx
        movw    %bx, load_address + hidden_sectors_field + 2
patch_done:
        ret

fail:
        movb    %al, error_digit
        movw    $error_text, %si
        call    print_text
        movw    $floppy_text, %si
        call    print_text
        xorb    %ah, %ah                # wait for a key
        int     $0x16
        int     $0x19                   # BIOS bootstrap
halt:
        hlt
        jmp     halt

print_text:
        lodsb
        testb   %al, %al
        jz      print_done
        movb    $0x0e, %ah              # teletype output, page 0
        movw    $0x0007, %bx
        int     $0x10
        jmp     print_text
print_done:
        ret

error_text:
        .ascii  "MBR Error "
error_digit:
        .ascii  "0"
        .asciz  "\r\n"
floppy_text:
        .asciz  "Press any key to boot from floppy\r\n"
boot_drive:
        .byte   0
attempts_left:
        .byte   0
active_entry:
        .word   0
packet:                                 # disk address packet of the extended read
        .byte   0x10, 0                 # packet size, reserved
        .word   1                       # sectors
        .word   load_address, 0         # buffer offset, segment
packet_lba:
        .long   0, 0                    # first sector
program_end:
