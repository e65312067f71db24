/*
 * Tests the pack reader and writer against packs from two sources: packs built by an outside
 * fixture script and checked against its manifest, and packs built by TFilePackWriter and read
 * back under every option. The PackFixtures suite builds its packs once, in a shared temporary
 * folder, before any of its tests run. SetUp then fails each test early if Python was absent or
 * the script failed. TFilePack reads a single pack, and THashFilePack pairs a pack with an
 * optional .hash index beside it. Damaged, truncated and windowed files must end in the error
 * flag, a null stream or an EZelError whose message starts with kReadFailed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "StorageTestUtil.h"
#include "base/Errors.h"
#include "storage/PackKeys.h"
#include "storage/PackLib.h"
#include "storage/uFilePack.h"
#include "storage/uFilePackWriter.h"

using namespace zel;
using namespace zeltest;

namespace {

// The prefix every read-failure message carries. HostileFilesFailCleanly matches it at position 0
// with rfind, and EntryOutsideThePackIsAReadError expects it followed by the name exactly as
// asked.
const std::string kReadFailed =
    "\x83\x70\x83\x62\x83\x50\x81\x5B\x83\x57\x82\xA9\x82\xE7\x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8"
    "\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD:";

std::string AsString(const std::unique_ptr<TMemoryStream>& s) { return s ? s->ToString() : std::string("<none>"); }

// Manifest names are stored as hex, so names that are not plain ASCII survive the tab-separated
// text file unchanged.
std::string FromHex(const std::string& hex) {
    const auto b = Hex(hex);
    return std::string(b.begin(), b.end());
}

// One manifest row: the pack file, the entry name, the path of a file holding the expected plain
// bytes, and the two storage flags.
struct ManifestLine {
    std::string pack, name, plainFile;
    bool compressed, scrambled;
};

// Reads manifest.txt row by row and skips blank lines. If the file cannot be opened, the result is
// empty, and the caller's size check then fails the test.
std::vector<ManifestLine> ReadManifest(const std::string& dir) {
    std::vector<ManifestLine> out;
    std::ifstream f(dir + "/manifest.txt");
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty()) continue;
        std::istringstream ls(line);
        ManifestLine m;
        std::string hexName;
        int c, s;
        std::getline(ls, m.pack, '\t');
        std::getline(ls, hexName, '\t');
        std::getline(ls, m.plainFile, '\t');
        // The two trailing integers are read with >>, which skips the tab before each; any nonzero
        // value counts as true.
        ls >> c >> s;
        m.name = FromHex(hexName);
        m.compressed = c != 0;
        m.scrambled = s != 0;
        out.push_back(m);
    }
    return out;
}

// Writes a pack with the engine's writer from name -> contents.
bool WritePack(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
               TPackWriteOptions o, bool hashFile = false) {
    TFilePackWriter w(o);
    std::string err;
    // Each step returns false at its first failure. The error text in err is dropped, so callers
    // see only the boolean.
    if (!w.Begin(path, &err)) return false;
    for (const auto& [name, data] : entries)
        if (!w.Add(name, Bytes(data), &err)) return false;
    if (!w.Finish(&err)) return false;
    // The index is written only when asked, after Finish, to the pack path with its extension
    // replaced by .hash.
    return !hashFile || w.WriteHashFile(ReplaceExtension(path, ".hash"), &err);
}

// The independently written packs, made once for the whole suite.
class PackFixtures : public ::testing::Test {
protected:
    // Runs once before the suite's first test. Without Python, shared_ stays null and the script
    // never runs, so every test stops in SetUp.
    static void SetUpTestSuite() {
        if (!HavePython()) return;
        shared_ = std::make_unique<TempDir>();
        // The folder path is passed to the script inside single quotes, keeping it as one
        // argument.
        made_ = RunFixtureScript("packs '" + shared_->Path() + "'");
    }
    static void TearDownTestSuite() { shared_.reset(); }
    void SetUp() override {
        // shared_ is checked before made_ because made_ is also false when Python is absent; this
        // order makes the message name the real cause.
        ASSERT_TRUE(shared_) << "python3 is not available (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(made_) << "the fixture script failed";
    }
    static inline std::unique_ptr<TempDir> shared_;
    static inline bool made_ = false;
    // Dereferences shared_, so it is valid only inside a test whose SetUp passed.
    static const TempDir& Dir() { return *shared_; }
};

}  // namespace

// Checks every manifest row two ways: the bytes ReadFile returns must equal the plain file,
// starting at position 0, and the raw stored bytes must match the engine's own checksum,
// scrambling and compression routines.
TEST_F(PackFixtures, ReadsEveryEntryOfIndependentlyWrittenPacks) {
    const auto manifest = ReadManifest(Dir().Path());
    ASSERT_GT(manifest.size(), 20u);
    std::map<std::string, std::unique_ptr<THashFilePack>> packs;
    for (const auto& m : manifest) {
        // operator[] creates a null slot the first time a pack name appears, so each pack file is
        // opened once and reused for its later rows.
        auto& hp = packs[m.pack];
        if (!hp) hp = std::make_unique<THashFilePack>(Dir() / m.pack, true);
        ASSERT_FALSE(hp->Error()) << m.pack << ": " << hp->ErrorText();
        const auto plain = ReadFile(m.plainFile);
        EXPECT_TRUE(hp->Contains(m.name)) << m.pack << " " << m.name;
        auto s = hp->ReadFile(m.name);
        ASSERT_TRUE(s) << m.pack << " " << m.name;
        EXPECT_EQ(s->Position(), 0u);
        EXPECT_EQ(s->Bytes(), plain) << m.pack << " " << m.name;

        // The stored bytes are exactly what the engine's own writer would make.
        TFilePack* p = hp->Pack();
        const auto idx = p->FindEntry(m.name);
        ASSERT_TRUE(idx);
        std::vector<uint8_t> stored = p->ReadStored(*idx);
        // badsum.pack holds checksums that do not match (ChecksumFailureOnlyWhileChecking relies
        // on this), so its entries skip the checksum comparison.
        if (m.pack != "badsum.pack") {
            EXPECT_EQ(p->Entry(*idx).checksum, BlockChecksum(stored.data(), stored.size()));
        }
        // Scrambling is undone first because it lies over the compressed bytes. The compressed
        // form must then equal PackBytes of the plain bytes. Uncompressed entries are checked only
        // through ReadFile above.
        if (m.scrambled) UnscrambleBlocks(stored.data(), stored.size(), 0);
        if (m.compressed) {
            EXPECT_EQ(stored, PackBytes(plain)) << m.name;
        }
    }
    // These lookups expect the manifest to name v2.pack, v1.pack and v1upper.pack. Only the
    // version 2 pack is required to expose a built-in HashIndex.
    EXPECT_EQ(packs["v2.pack"]->Pack()->Version(), 2);
    EXPECT_NE(packs["v2.pack"]->Pack()->HashIndex(), nullptr);
    EXPECT_EQ(packs["v1.pack"]->Pack()->Version(), 1);
    EXPECT_EQ(packs["v1upper.pack"]->Pack()->Version(), 1);  // "FILEPACKVER1.0"
}

// Lookups fold only ASCII case and treat a Shift-JIS lead byte and its trail byte as one
// character. Both versions must also report an empty entry and out-of-range indexes correctly.
TEST_F(PackFixtures, LooksNamesUpAsTheGameDoes) {
    for (const char* file : {"v1.pack", "v2.pack"}) {
        TFilePack p(Dir() / file, false);
        ASSERT_FALSE(p.Error()) << p.ErrorText();
        EXPECT_TRUE(p.Contains("SYSTEM\\Etc\\GAME.DAT")) << file;
        EXPECT_EQ(AsString(p.ReadFile("System\\ETC\\game.dat")), AsString(p.ReadFile("system\\etc\\game.dat")));
        // 表\ソア.txt: a trail byte 0x5C is no separator, a trail byte 0x41 is not folded.
        EXPECT_EQ(AsString(p.ReadFile("\x95\x5c\\\x83\x5c\x83\x41.TXT")), "sjis name") << file;
        EXPECT_FALSE(p.Contains("\x95\x5c\\\x83\x5c\x83\x61.txt")) << file;
        EXPECT_FALSE(p.Contains("missing.txt"));
        EXPECT_EQ(p.ReadFile("missing.txt"), nullptr);
        EXPECT_EQ(AsString(p.ReadFile("empty.txt")), "");
        // ReadEntry returns null for an index on either side of the valid range 0 to Count()-1.
        EXPECT_EQ(p.ReadEntry(-1), nullptr);
        EXPECT_EQ(p.ReadEntry(static_cast<int64_t>(p.Count())), nullptr);
    }
    // Two equal names: the first one is found.
    TFilePack v1(Dir() / "v1.pack", true);
    // v1.pack holds eight entries, and entry 7 repeats a name used earlier. A lookup by name
    // returns the earlier entry, so the later copy is reachable only by index.
    EXPECT_EQ(v1.Count(), 8u);
    EXPECT_NE(AsString(v1.ReadFile("script\\start.s")), "second copy");
    EXPECT_EQ(AsString(v1.ReadEntry(7)), "second copy");
}

TEST_F(PackFixtures, ExternalIndexTakesPrecedence) {
    // The index beside ext.pack names alias.txt, but the pack's own directory does not. The entry
    // can therefore be found only through the external index, which maps it to entry 0.
    THashFilePack hp(Dir() / "ext.whatever", true);  // any extension names the pair
    ASSERT_FALSE(hp.Error()) << hp.ErrorText();
    ASSERT_NE(hp.ExternalIndex(), nullptr);
    TFilePack bare(Dir() / "ext.pack", true);
    EXPECT_FALSE(bare.Contains("alias.txt"));
    EXPECT_TRUE(hp.Contains("ALIAS.txt"));
    EXPECT_EQ(AsString(hp.ReadFile("alias.TXT")), AsString(bare.ReadEntry(0)));
    EXPECT_FALSE(hp.Contains("nothing"));
    EXPECT_EQ(hp.ReadFile("nothing"), nullptr);
}

// Checksum checking is off after construction. While it is on, a bad entry reads as null and the
// callback receives the name in lower case rather than as asked. Other entries still read, and
// Contains is unaffected.
TEST_F(PackFixtures, ChecksumFailureOnlyWhileChecking) {
    THashFilePack hp(Dir() / "badsum.pack", true);
    ASSERT_FALSE(hp.Error());
    std::vector<std::string> failed;
    hp.SetOnChecksumError([&](const std::string& n) { failed.push_back(n); });
    EXPECT_TRUE(hp.ReadFile("script\\start.s"));  // checking starts off
    hp.SetChecksumCheck(true);
    EXPECT_EQ(hp.ReadFile("Script\\Start.s"), nullptr);
    EXPECT_EQ(failed, std::vector<std::string>{"script\\start.s"});
    EXPECT_TRUE(hp.Contains("script\\start.s"));
    EXPECT_TRUE(hp.ReadFile("system\\etc\\game.dat"));
    EXPECT_TRUE(hp.ReadFile("image\\bg.bin"));
    hp.SetChecksumCheck(false);
    EXPECT_TRUE(hp.ReadFile("script\\start.s"));
    // Once checking is turned off again, the bad entry reads and the callback is not called a
    // second time.
    EXPECT_EQ(failed.size(), 1u);
}

TEST_F(PackFixtures, InvalidPacksSetTheErrorFlag) {
    // Both fixtures fail at construction: the error flag is set with a message, no entries are
    // listed, and reads return null, for TFilePack and THashFilePack alike.
    for (const char* file : {"badcheck.pack", "badmagic.pack"}) {
        TFilePack p(Dir() / file, true);
        EXPECT_TRUE(p.Error()) << file;
        EXPECT_FALSE(p.ErrorText().empty());
        EXPECT_EQ(p.Count(), 0u);
        EXPECT_EQ(p.ReadFile("system\\etc\\game.dat"), nullptr);
        THashFilePack hp(Dir() / file, true);
        EXPECT_TRUE(hp.Error()) << file;
    }
    // A ".hash" that is not an index marks the pack set as failed.
    std::filesystem::copy_file(Dir() / "v1.pack", Dir() / "broken.pack");
    // The pack is a good copy of v1.pack, so the error comes from the unreadable index alone, and
    // no ExternalIndex is kept.
    ASSERT_TRUE(WriteFile(Dir() / "broken.hash", Bytes("not an index at all, not at all")));
    THashFilePack hp(Dir() / "broken.pack", true);
    EXPECT_TRUE(hp.Error());
    EXPECT_EQ(hp.ExternalIndex(), nullptr);
}

// Writes all sixteen combinations of version, compression, scrambling and external index, then
// reads each entry back with checksum checking on. Entry 1 is the 20000-byte text, and its
// record's unused field equals that plain length in every variant.
TEST(FilePack, WriterRoundTripsEveryVariant) {
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> entries = {
        {"System\\etc\\Game.dat", std::string(3000, 'g') + "end"},
        {"script\\start.s", std::string(reinterpret_cast<const char*>(Text(1, 20000).data()), 20000)},
        {"image\\noise.bin", std::string(reinterpret_cast<const char*>(Noise(2, 5000).data()), 5000)},
        {"empty", ""},
        {"\x83\x41\x83\x5c.txt", "kana"},
    };
    for (int version : {1, 2})
        for (bool compress : {false, true})
            for (bool scramble : {false, true})
                for (bool hash : {false, true}) {
                    // The four loop values become digits in the file name, for example p1010.pack,
                    // so each variant gets its own file.
                    const std::string path = dir / ("p" + std::to_string(version) + std::to_string(compress) +
                                                    std::to_string(scramble) + std::to_string(hash) + ".pack");
                    ASSERT_TRUE(WritePack(path, entries, {version, compress, scramble}, hash));
                    THashFilePack hp(path, false);
                    ASSERT_FALSE(hp.Error()) << path << ": " << hp.ErrorText();
                    // An external index is present exactly when WriteHashFile ran.
                    EXPECT_EQ(hp.ExternalIndex() != nullptr, hash);
                    EXPECT_EQ(hp.Pack()->Version(), version);
                    hp.SetChecksumCheck(true);
                    for (const auto& [name, data] : entries) {
                        EXPECT_TRUE(hp.Contains(name)) << path << " " << name;
                        EXPECT_EQ(AsString(hp.ReadFile(name)), data) << path << " " << name;
                    }
                    const TPackEntryRecord& text = hp.Pack()->Entry(1);
                    EXPECT_EQ(text.compressed != 0, compress);
                    EXPECT_EQ(text.scrambled != 0, scramble);
                    EXPECT_EQ(text.unused, 20000u);
                    // Noise does not shrink: kept as it is even with compression on.
                    EXPECT_EQ(hp.Pack()->Entry(2).compressed, 0u);
                }
}

// The writer refuses a name that equals an earlier one up to ASCII case, with an error containing
// "duplicate", and it refuses an empty name. Dropping the writer without Finish leaves the old
// out.pack unchanged, and the directory still holds only that one file.
TEST(FilePack, WriterRefusesDuplicatesAndLeavesNothingBehind) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir / "out.pack", Bytes("previous pack")));
    {
        TFilePackWriter w;
        std::string err;
        ASSERT_TRUE(w.Begin(dir / "out.pack", &err));
        ASSERT_TRUE(w.Add("A\\B.txt", Bytes("1"), &err));
        EXPECT_FALSE(w.Add("a\\b.TXT", Bytes("2"), &err));
        EXPECT_NE(err.find("duplicate"), std::string::npos);
        EXPECT_FALSE(w.Add("", Bytes("3"), &err));
        // Abandoned without Finish.
    }
    EXPECT_EQ(ReadFile(dir / "out.pack"), Bytes("previous pack"));
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

// A 0x1000000-byte entry and a 64-byte entry both get a flipped bit in their directory checksums.
// With checking on, only the small entry fails and the callback fires once, so entries of that
// size are read without a checksum check.
TEST(FilePack, LargeEntriesAreNeverChecksummed) {
    TempDir dir;
    const std::string path = dir / "big.pack";
    ASSERT_TRUE(WritePack(path, {{"big.bin", std::string(0x1000000, 'z')}, {"small.bin", std::string(64, 's')}},
                          {1, false, false}));
    // Spoil both checksums in the directory.
    std::vector<uint8_t> file = ReadFile(path);
    // Reads a little-endian 32-bit value eight bytes before the file's end (size - 28 + 20) and
    // uses it as the start of the directory walk.
    const size_t dirOffset = file.size() - 28 + 20;
    size_t pos =
        file[dirOffset] | (file[dirOffset + 1] << 8) | (file[dirOffset + 2] << 16) | (file[dirOffset + 3] << 24);
    for (int i = 0; i < 2; ++i) {
        // Each directory item is a 2-byte little-endian name length, the name, then a 28-byte
        // record. Byte 24 of each record gets its lowest bit flipped.
        pos += 2 + (file[pos] | (file[pos + 1] << 8));
        file[pos + 24] ^= 1;
        pos += 28;
    }
    ASSERT_TRUE(WriteFile(path, file));
    TFilePack p(path, true);
    ASSERT_FALSE(p.Error()) << p.ErrorText();
    p.SetChecksumCheck(true);
    int failures = 0;
    // TFilePack exposes the callback as a public member, while THashFilePack sets it through
    // SetOnChecksumError.
    p.OnChecksumError = [&](const std::string&) { ++failures; };
    auto big = p.ReadFile("big.bin");
    ASSERT_TRUE(big);
    // The large entry comes back in full despite its damaged checksum.
    EXPECT_EQ(big->Size(), 0x1000000u);
    EXPECT_EQ(p.ReadFile("small.bin"), nullptr);
    EXPECT_EQ(failures, 1);
}

TEST(FilePack, OpensAnExplicitWindow) {
    TempDir dir;
    // The inner pack is compressed and scrambled, so both features are read through the window
    // too.
    ASSERT_TRUE(WritePack(dir / "inner.pack", {{"a.txt", "alpha"}, {"b.txt", std::string(500, 'b')}}, {2, true, true}));
    std::vector<uint8_t> file = Noise(1, 1000);
    const auto inner = ReadFile(dir / "inner.pack");
    file.insert(file.end(), inner.begin(), inner.end());
    const auto after = Noise(2, 77);
    file.insert(file.end(), after.begin(), after.end());
    ASSERT_TRUE(WriteFile(dir / "outer.bin", file));

    TFilePack whole(dir / "outer.bin", true);
    // Opened as a whole, the file fails because the pack starts after 1000 bytes of noise.
    EXPECT_TRUE(whole.Error());
    // The window's second value, 1000 + inner.size(), is where the 77 trailing noise bytes begin.
    // The third window's second value lies one byte past the file's end, and that pack fails.
    TFilePack window(dir / "outer.bin", true, TPackWindow{1000, 1000 + inner.size()});
    ASSERT_FALSE(window.Error()) << window.ErrorText();
    EXPECT_EQ(AsString(window.ReadFile("A.TXT")), "alpha");
    EXPECT_EQ(AsString(window.ReadFile("b.txt")), std::string(500, 'b'));
    TFilePack outside(dir / "outer.bin", true, TPackWindow{1000, file.size() + 1});
    EXPECT_TRUE(outside.Error());
}

// Opens every prefix of a good pack and 400 copies with two flipped bits each. Any outcome passes
// except an exception of another type, or an EZelError whose message lacks the kReadFailed prefix.
TEST(FilePack, HostileFilesFailCleanly) {
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> entries = {
        {"one.txt", std::string(300, '1')},
        {"two.s", std::string(reinterpret_cast<const char*>(Text(2, 2000).data()), 2000)}};
    for (int version : {1, 2}) {
        const std::string path = dir / ("good" + std::to_string(version) + ".pack");
        ASSERT_TRUE(WritePack(path, entries, {version, true, true}));
        const std::vector<uint8_t> good = ReadFile(path);
        const std::string bad = dir / "bad.pack";
        auto tryAll = [&](const std::vector<uint8_t>& bytes) {
            ASSERT_TRUE(WriteFile(bad, bytes));
            THashFilePack hp(bad, false);
            // Checksums are not checked, so damage must surface in the reading code itself rather
            // than as a checksum failure.
            hp.SetChecksumCheck(false);
            for (const char* name : {"one.txt", "two.s"}) {
                try {
                    hp.Contains(name);
                    hp.ReadFile(name);
                } catch (const EZelError& e) {
                    EXPECT_EQ(std::string(e.what()).rfind(kReadFailed, 0), 0u);
                }
            }
        };
        // Steps one byte at a time for lengths 0 to 40 and within the last 1200 bytes, and 97
        // bytes at a time in between. For a 5000-byte pack the lengths run 0 through 40, then 137,
        // 234 and onward, then every length from 3801 upward.
        for (size_t len = 0; len < good.size(); len += (len < 40 || good.size() - len < 1200) ? 1 : 97)
            tryAll(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(len)));
        // A fixed seed makes every run flip the same bits.
        uint32_t rng = 9;
        for (int round = 0; round < 400; ++round) {
            std::vector<uint8_t> b = good;
            for (int k = 0; k < 2; ++k) {
                rng = rng * 1664525u + 1013904223u;
                // Mostly the directory and trailer, where the sizes live.
                const size_t span = std::min<size_t>(b.size(), 1300);
                // Picks an offset from the end as (rng >> 8) % span and a bit as rng & 7. With
                // span 1300, one of the last 1300 bytes is hit.
                b[b.size() - 1 - (rng >> 8) % span] ^= static_cast<uint8_t>(1u << (rng & 7));
            }
            tryAll(b);
        }
    }
}

// The entry's stored size is widened far past the end of the file. Opening still succeeds, and
// Contains answers from the directory alone. ReadFile must throw EFileError whose message is
// kReadFailed plus the name as asked, "A.txt".
TEST(FilePack, EntryOutsideThePackIsAReadError) {
    TempDir dir;
    const std::string path = dir / "p.pack";
    ASSERT_TRUE(WritePack(path, {{"a.txt", "alpha"}}, {1, false, false}));
    std::vector<uint8_t> file = ReadFile(path);
    // The record follows the 2-byte length and 5-byte name at the directory offset 5.
    const size_t rec = 5 + 2 + 5;
    file[rec + 8] = 0xFF;  // stored size far past the end
    file[rec + 9] = 0xFF;
    ASSERT_TRUE(WriteFile(path, file));
    THashFilePack hp(path, true);
    ASSERT_FALSE(hp.Error()) << hp.ErrorText();
    EXPECT_TRUE(hp.Contains("a.txt"));
    try {
        hp.ReadFile("A.txt");
        FAIL() << "no error";
    } catch (const EFileError& e) {
        EXPECT_EQ(std::string(e.what()), kReadFailed + "A.txt");
    }
}
