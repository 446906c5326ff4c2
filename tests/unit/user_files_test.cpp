// The teacher's own files before the program's: the settings file of the
// user's configuration folder, and the user's sound library after the one
// beside the program.
#include <gtest/gtest.h>

#include <fstream>

#include "analysis/sound_library.h"
#include "settings/settings_file.h"
#include "unit/sound_file_test_files.h"

namespace {

namespace fs = std::filesystem;

fs::path u8(const char* s) { return fs::path(std::u8string(reinterpret_cast<const char8_t*>(s))); }

void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(UserSettings, TheFirstFileThatExistsIsTheOneRead) {
    TempDir dir;
    const fs::path mine = fs::path(dir.file("config")) / u8("paramètres.txt");
    const fs::path shipped = fs::path(dir.file("data")) / u8("paramètres.txt");
    write_file(shipped, "Volume d'enregistrement du microphone : 60\n");
    const std::vector<int> rates{44100, 48000};
    EXPECT_EQ(parse_settings_file(read_first_settings_file({mine, shipped}), rates).volume_micro_selectionne, 60);
    write_file(mine, "Volume d'enregistrement du microphone : 30\n");
    EXPECT_EQ(parse_settings_file(read_first_settings_file({mine, shipped}), rates).volume_micro_selectionne, 30);
    // The user's file alone counts, even broken: it gives the fallbacks.
    write_file(mine, "Volume d'enregistrement du microphone : beaucoup\n");
    EXPECT_EQ(parse_settings_file(read_first_settings_file({mine, shipped}), rates), SettingsValues{});
    EXPECT_EQ(parse_settings_file(read_first_settings_file({}), rates), SettingsValues{});
}

class UserLibrary : public ::testing::Test {
protected:
    fs::path shipped() const { return fs::path(dir.file("data")); }
    fs::path own() const { return fs::path(dir.file("perso")); }
    void write_list(const fs::path& base, const std::string& text) {
        write_file(base / u8("Sonothèque") / u8("sonothèque.txt"), text);
    }
    TempDir dir;
};

TEST_F(UserLibrary, TheUsersEntriesFollowAndFindTheirSoundsAtHome) {
    write_list(shipped(), "Diapason;la.wav\n");
    write_list(own(), "Cloche;cloche.wav\n\nNote seule\n");
    const LibraryList list = read_library_lists(shipped(), own());
    EXPECT_EQ(list.status, LibraryList::Status::ok);
    ASSERT_EQ(list.entries.size(), 3u);
    EXPECT_EQ(list.entries[0].title(), "Diapason");
    EXPECT_EQ(list.entries[1].title(), "Cloche");
    EXPECT_EQ(list.entries[2].title(), "Note seule");
    // The sounds' folder is written "sonothèque": found as "Sonothèque".
    EXPECT_EQ(library_sound_path(list.entries[1]), own() / u8("Sonothèque") / "cloche.wav");
    // Those beside the program stay relative to the working directory.
    EXPECT_TRUE(list.entries[0].base.empty());
    EXPECT_TRUE(library_sound_path(list.entries[0]).is_relative());
    EXPECT_EQ(library_sound_path(list.entries[0]).filename(), "la.wav");
}

TEST_F(UserLibrary, HavingNoOwnListChangesNothing) {
    write_list(shipped(), "Diapason;la.wav\n");
    const LibraryList alone = read_library_list(shipped());
    const LibraryList both = read_library_lists(shipped(), own());
    EXPECT_EQ(both.status, alone.status);
    EXPECT_EQ(both.entries, alone.entries);
    EXPECT_EQ(read_library_lists(shipped(), {}).entries, alone.entries);
}

TEST_F(UserLibrary, AnOwnListThatCannotBeReadIsTold) {
    write_list(shipped(), "Diapason;la.wav\n");
    write_list(own(), "Fl\xFBte;flute.wav\n");  // not UTF-8
    const LibraryList list = read_library_lists(shipped(), own());
    EXPECT_EQ(list.status, LibraryList::Status::unreadable);
    ASSERT_EQ(list.entries.size(), 1u);
    // The library beside the program missing is told as before, own or not.
    EXPECT_EQ(read_library_lists(dir.file("rien"), own()).status, LibraryList::Status::missing);
}

}  // namespace
