/*
 * Checks FileError's message table, the mapping from errno values onto its codes, and the
 * full-stop rule of errorBoxText, each as a parameterized suite whose case names show which entry
 * failed.
 */
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

struct MessageCase {
    int code;
    const char* message;
};

// Codes 2, 3, 4, 5 and 101 carry their own words; every other code here, 0 and 1784 included,
// reads as I/O error followed by the number.
const MessageCase messageCases[] = {
    {2, "File not found"},     {3, "Invalid filename"}, {4, "Too many open files"},
    {5, "File access denied"}, {101, "Disk full"},      {32, "I/O error 32"},
    {0, "I/O error 0"},        {1, "I/O error 1"},      {103, "I/O error 103"},
    {1784, "I/O error 1784"},
};

class FileErrorMessages : public testing::TestWithParam<MessageCase> {};

TEST_P(FileErrorMessages, CodeGivesMessage) {
    const FileError error{GetParam().code};
    EXPECT_EQ(error.code(), GetParam().code);
    EXPECT_STREQ(error.what(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Table, FileErrorMessages, testing::ValuesIn(messageCases),
                         [](const auto& info) { return std::to_string(info.param.code); });

// The expected text shows EIO is 5 on this platform, the same number as the access-denied code.
// Even so, an errno the mapping does not cover keeps its own number instead of being read as that
// code.
TEST(FileError, UnmappedErrnoKeepsItsNumberEvenWhereItEqualsACode) {
    const FileError error = FileError::fromErrno(EIO);
    EXPECT_EQ(error.code(), EIO);
    EXPECT_STREQ(error.what(), "I/O error 5");
}

struct ErrnoCase {
    const char* name;
    int error;
    const char* message;
};

// Several errno values fold into one code; ETXTBSY and EBUSY both become 32, which has no words of
// its own and so shows its number.
const ErrnoCase errnoCases[] = {
    {"no_such_file", ENOENT, "File not found"},
    {"not_a_folder_on_the_way", ENOTDIR, "Invalid filename"},
    {"name_too_long", ENAMETOOLONG, "Invalid filename"},
    {"process_out_of_descriptors", EMFILE, "Too many open files"},
    {"system_out_of_descriptors", ENFILE, "Too many open files"},
    {"permission", EACCES, "File access denied"},
    {"operation_not_permitted", EPERM, "File access denied"},
    {"read_only_disk", EROFS, "File access denied"},
    {"folder_in_the_file_s_place", EISDIR, "File access denied"},
    {"fifo_without_reader_or_socket", ENXIO, "File access denied"},
    {"no_space", ENOSPC, "Disk full"},
    {"quota_used_up", EDQUOT, "Disk full"},
    {"program_file_busy", ETXTBSY, "I/O error 32"},
    {"device_busy", EBUSY, "I/O error 32"},
};

class ErrnoMessages : public testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoMessages, ErrnoGivesTheProgramsMessage) {
    EXPECT_STREQ(FileError::fromErrno(GetParam().error).what(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Table, ErrnoMessages, testing::ValuesIn(errnoCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BoxCase {
    const char* name;
    const char* message;
    const char* shown;
};

// A full stop is added only after a last byte above '.', compared as unsigned. Letters, digits,
// '/' and a byte such as 0xE9 get one, while space, '-', an apostrophe, a full stop and an empty
// text do not.
const BoxCase boxCases[] = {
    {"empty", "", ""},
    {"ends_in_letter", "File not found", "File not found."},
    {"ends_in_digit", "I/O error 5", "I/O error 5."},
    {"ends_in_full_stop", "Done.", "Done."},
    {"ends_in_space", "Done ", "Done "},
    {"ends_in_dash_below_full_stop", "a -", "a -"},
    {"ends_in_slash_above_full_stop", "a/", "a/."},
    {"ends_in_apostrophe", "'x'", "'x'"},
    {"ends_in_high_byte", "caf\xe9", "caf\xe9."},
};

class ErrorBoxText : public testing::TestWithParam<BoxCase> {};

TEST_P(ErrorBoxText, FullStopRule) {
    EXPECT_EQ(errorBoxText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Rule, ErrorBoxText, testing::ValuesIn(boxCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
