// The save files of a folder: names that leave the folder are refused for
// every operation, a folder of that name is no save, and a swap with a
// missing save moves the other.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/AtomicFile.h"
#include "records/SaveFiles.h"

namespace fs = std::filesystem;

namespace zel {
namespace {

TEST(SaveFiles, NamesStayInTheFolderAndOnlyFilesAreSaves) {
    const fs::path dir = fs::temp_directory_path() / ("zel_savefiles_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sub" / "Folder.svd");
    const std::string folder = (dir / "sub").string();
    ASSERT_TRUE(AtomicWriteFile((dir / "outside.svd").string(), "x"));
    ASSERT_TRUE(AtomicWriteFile((dir / "sub" / "SaveData0.svd").string(), "zero"));
    for (const char* bad : {"..\\outside.svd", "/etc/passwd", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(SaveFilePath(folder, bad).has_value());
        EXPECT_FALSE(SaveFileExists(folder, bad));
        EXPECT_FALSE(DeleteSaveFile(folder, bad));
        EXPECT_FALSE(SwapSaveFiles(folder, "SaveData0.svd", bad));
    }
    EXPECT_TRUE(fs::exists(dir / "outside.svd"));
    EXPECT_TRUE(SaveFileExists(folder, "SaveData0.svd"));
    EXPECT_FALSE(SaveFileExists(folder, "Folder.svd"));
    EXPECT_TRUE(SwapSaveFiles(folder, "SaveData0.svd", "SaveData5.svd"));
    EXPECT_FALSE(SaveFileExists(folder, "SaveData0.svd"));
    std::string moved;
    ASSERT_TRUE(ReadWholeFile((dir / "sub" / "SaveData5.svd").string(), moved));
    EXPECT_EQ(moved, "zero");
    EXPECT_TRUE(DeleteSaveFile(folder, "SaveData5.svd"));
    EXPECT_FALSE(SaveFileExists(folder, "SaveData5.svd"));
    // A save is found in any case, and written over where it is.
    ASSERT_TRUE(AtomicWriteFile((dir / "sub" / "Slot.svd").string(), "slot"));
    EXPECT_TRUE(SaveFileExists(folder, "slot.svd"));
    EXPECT_EQ(SaveFilePath(folder, "SLOT.SVD"), (dir / "sub" / "Slot.svd").string());
    EXPECT_EQ(SaveFilePath(folder, "New.svd"), (dir / "sub" / "New.svd").string());
    EXPECT_TRUE(DeleteSaveFile(folder, "sLOT.svd"));
    EXPECT_FALSE(fs::exists(dir / "sub" / "Slot.svd"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace zel
