/*
 * Checks the two steps that lead from a library's list to a sound on disk: splitting the list's
 * bytes into entries, then finding the path an entry names under a base folder. The parsing tests
 * work on strings in memory. The path tests create real files in a temporary folder, emptied
 * before each test and removed after it, because the result depends on which spelling of a folder
 * exists.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analysis/sound_library.h"

namespace {

struct ListCase {
    const char* name;
    std::string bytes;
    // title and file name of each entry, in order
    std::vector<std::pair<std::string, std::string>> entries;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case by its name.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class LibraryListCases : public ::testing::TestWithParam<ListCase> {};

TEST_P(LibraryListCases, GivesTitlesAndFileNamesInOrder) {
    const auto parsed = parse_library_list(GetParam().bytes);
    // Must be an ASSERT: the result is dereferenced just below, and a refused list has no entries
    // to read.
    ASSERT_TRUE(parsed);
    std::vector<std::pair<std::string, std::string>> got;
    for (const LibraryEntry& e : *parsed) got.emplace_back(e.title(), e.file_name());
    EXPECT_EQ(got, GetParam().entries);
}

const std::string kBom = "\xEF\xBB\xBF";

// LF, CRLF and a lone CR each end a line, and the last line may lack its end. In "B;;b.wav" the
// second field is empty, so the entry has no file: the third is not taken in its place. A byte
// order mark is not stripped and becomes part of the first title.
INSTANTIATE_TEST_SUITE_P(
    Lists, LibraryListCases,
    ::testing::Values(
        ListCase{"empty", "", {}},
        ListCase{"lf",
                 "Piano;piano.flac\nFl\xC3\xBBte;flute.flac\n",
                 {{"Piano", "piano.flac"}, {"Fl\xC3\xBBte", "flute.flac"}}},
        ListCase{"crlf_without_last_end", "A;a.wav\r\nB;b.wav", {{"A", "a.wav"}, {"B", "b.wav"}}},
        ListCase{"cr", "A;a.wav\rB;b.wav\r", {{"A", "a.wav"}, {"B", "b.wav"}}},
        ListCase{"blank_and_white_space_lines_skipped",
                 "\n  \nA;a.wav\n\t \r\n\r\nB;b.wav\n \n",
                 {{"A", "a.wav"}, {"B", "b.wav"}}},
        ListCase{
            "fields_trimmed", "   Voix - a  ;  voix a.flac  \n", {{"Voix - a", "voix a.flac"}}},
        ListCase{"third_field_ignored", "A ; a.wav ; note pour le professeur\n", {{"A", "a.wav"}}},
        ListCase{"no_semicolon_listed_without_file",
                 "Titre seul\nB;b.wav\n",
                 {{"Titre seul", ""}, {"B", "b.wav"}}},
        ListCase{"empty_second_field", "A;  \nB;;b.wav\n", {{"A", ""}, {"B", ""}}},
        ListCase{"byte_order_mark_kept",
                 kBom + "A;a.wav\nB;b.wav\n",
                 {{kBom + "A", "a.wav"}, {"B", "b.wav"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The line is trimmed as a whole before it is split, so the outer spaces go but those next to a
// semicolon stay in the raw fields: "A " and " x". The trimming of a single field shows in title()
// and file_name().
TEST(LibraryList, KeepsEveryFieldOfALine) {
    const auto parsed = parse_library_list(" A ;a.wav; x \n");
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->size(), 1u);
    EXPECT_EQ((*parsed)[0].fields, (std::vector<std::string>{"A ", "a.wav", " x"}));
}

// A lone FB byte is not valid UTF-8, and C3 opens a two-byte character that the end of the input
// cuts off. In the second list the good first line does not save the rest: the whole list is
// refused.
TEST(LibraryList, RefusesBytesThatAreNotUtf8) {
    EXPECT_FALSE(parse_library_list("Fl\xFBte;flute.wav\n"));
    EXPECT_FALSE(parse_library_list("A;a.wav\n\xC3"));
}

class LibraryPath : public ::testing::Test {
protected:
    void SetUp() override {
        base = std::filesystem::temp_directory_path() /
               ("vt_library_path_" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An interrupted run may have left files here, and a leftover folder could change which
        // spelling is found.
        std::filesystem::remove_all(base);
        std::filesystem::create_directories(base);
    }
    void TearDown() override { std::filesystem::remove_all(base); }
    // The parent folders must exist before the stream can create the file. The stream is a
    // temporary, closed at the end of its statement, so the file is complete on return.
    void creer(const std::filesystem::path& relatif) {
        std::filesystem::create_directories((base / relatif).parent_path());
        std::ofstream(base / relatif) << "x";
    }
    // A path built from char8_t is read as UTF-8 on every platform, whereas plain char follows the
    // native narrow encoding, which on Windows need not be UTF-8.
    static std::filesystem::path u8(const char* s) {
        return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(s)));
    }
    std::filesystem::path base;
};

TEST_F(LibraryPath, BothSpellingsOfTheFolderLeadToIt) {
    for (const char* dossier : {"Sonoth\xC3\xA8que", "sonoth\xC3\xA8que"}) {
        SCOPED_TRACE(dossier);
        // Leaves a single spelling on disk in each round; with the first round's folder still
        // there, both would exist.
        std::filesystem::remove_all(base);
        creer(u8(dossier) / u8("sonoth\xC3\xA8que.txt"));
        creer(u8(dossier) / "piano.flac");
        for (std::string_view ecrit : {"Sonoth\xC3\xA8que\\sonoth\xC3\xA8que.txt",
                                       "sonoth\xC3\xA8que/sonoth\xC3\xA8que.txt"}) {
            const auto p = resolve_library_path(base, ecrit);
            EXPECT_TRUE(std::filesystem::exists(base / p)) << p;
            // The result is relative to base, with the folder spelled as on disk, whichever
            // spelling and slash were written.
            EXPECT_EQ(p, u8(dossier) / u8("sonoth\xC3\xA8que.txt"));
        }
        EXPECT_TRUE(std::filesystem::exists(
            base / resolve_library_path(base, "sonoth\xC3\xA8que\\piano.flac")));
        EXPECT_TRUE(std::filesystem::exists(
            base / resolve_library_path(base, "Sonoth\xC3\xA8que/piano.flac")));
    }
}

// With both folders present, each written path must lead to its own and not to the other spelling.
TEST_F(LibraryPath, AnExistingPathIsKeptAsWritten) {
    creer("Sons/piano.flac");
    creer("sons/piano.flac");
    EXPECT_EQ(resolve_library_path(base, "sons\\piano.flac"),
              std::filesystem::path("sons/piano.flac"));
    EXPECT_EQ(resolve_library_path(base, "Sons\\piano.flac"),
              std::filesystem::path("Sons/piano.flac"));
}

// The folder is matched even when the file is missing: "sons" becomes the existing "Sons". With no
// such folder, as for "rien", the backslash alone changes.
TEST_F(LibraryPath, AMissingFileStaysAsWritten) {
    creer("Sons/piano.flac");
    EXPECT_EQ(resolve_library_path(base, "sons\\orgue.flac"),
              std::filesystem::path("Sons/orgue.flac"));
    EXPECT_EQ(resolve_library_path(base, "rien\\orgue.flac"),
              std::filesystem::path("rien/orgue.flac"));
}

}  // namespace
