// Saving through a temporary file: links, long names, interruptions and a
// full disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <wx/image.h>

#include "temp_dir.h"
#include "iff/ilbm_writer.h"
#include "picture_files/image_files.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

wxImage Picture(int w, int h)
{
    wxImage picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.SetRGB(x, y, uint8_t(x * 7 + y), uint8_t(y * 3), uint8_t(x ^ y));
    return picture;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Entries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool IsPng(const fs::path& path)
{
    return ReadAll(path).compare(0, 4, "\x89PNG") == 0;
}

// Links, signals and mounts are POSIX matters.
#ifndef _WIN32
TEST(SafeSave, WritesThroughSymbolicLinks)
{
    pictorn_test::TempDir dir;
    const fs::path root(dir.path);
    dir.Write("art/real.png", "old picture");
    fs::create_symlink("art/real.png", root / "link.png");        // relative
    fs::create_symlink(root / "link.png", root / "chain.png");      // a link to a link
    fs::create_symlink("art/new.png", root / "dangling.png");      // nothing there yet

    for (const char* name : {"link.png", "chain.png"})
    {
        fs::resize_file(root / "art/real.png", 0);
        ASSERT_TRUE(SafeSaveImage(Picture(6, 4), (root / name).string(), wxBITMAP_TYPE_PNG)) << name;
        EXPECT_TRUE(fs::is_symlink(root / name)) << name;
        EXPECT_TRUE(IsPng(root / "art/real.png")) << name;
    }
    EXPECT_EQ(fs::read_symlink(root / "link.png"), "art/real.png");

    ASSERT_TRUE(SafeSaveImage(Picture(6, 4), (root / "dangling.png").string(), wxBITMAP_TYPE_PNG));
    EXPECT_TRUE(fs::is_symlink(root / "dangling.png"));
    EXPECT_TRUE(IsPng(root / "art/new.png"));
    // No temporary file is left beside the link or the target.
    EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"art", "chain.png", "dangling.png", "link.png"}));
    EXPECT_EQ(Entries((root / "art").string()), (std::vector<std::string>{"new.png", "real.png"}));
}
#endif

#ifndef _WIN32
// A named pipe, a device or a folder in the target's place, or a link to
// one, is refused before anything is written: renaming over it used to put a
// world-readable regular file where the device was (even in /dev, as root).
TEST(SafeSave, SpecialFilesAreNeverReplaced)
{
    pictorn_test::TempDir dir;
    const fs::path root(dir.path);
    ASSERT_EQ(mkfifo((root / "pipe.png").c_str(), 0644), 0);
    fs::create_symlink("pipe.png", root / "to-pipe.png");
    fs::create_directory(root / "folder.png");
    const bool device = mknod((root / "null.png").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    std::vector<std::pair<std::string, std::string>> cases = {
        {"pipe.png", "it is a named pipe"},
        {"to-pipe.png", "it leads to " + (root / "pipe.png").string() + ", a named pipe"},
        {"folder.png", "it is a folder"},
    };
    // The link is named as the user gave it.
    if (device)
        cases.emplace_back("null.png", "it is a device");
    for (const auto& [name, kind] : cases)
    {
        const std::string path = (root / name).string();
        const std::string expected = "Cannot save " + name + ": " + kind + ", not a regular file";
        pictorn_test::LogCapture log;
        wxString error;
        EXPECT_FALSE(SafeSaveImage(Picture(3, 2), path, wxBITMAP_TYPE_PNG, &error)) << name;
        EXPECT_EQ(error.ToStdString(), expected);
        EXPECT_TRUE(log.all.empty()) << name;
        // Without a place for the reason, it is logged, once.
        EXPECT_FALSE(SafeSaveImage(Picture(3, 2), path, wxBITMAP_TYPE_PNG)) << name;
        EXPECT_EQ(log.errors, std::vector<std::string>{expected});
    }
    EXPECT_TRUE(fs::is_fifo(root / "pipe.png"));
    EXPECT_TRUE(fs::is_symlink(root / "to-pipe.png"));
    EXPECT_TRUE(fs::is_directory(root / "folder.png"));
    EXPECT_TRUE(fs::is_empty(root / "folder.png"));
    if (device)
    {
        EXPECT_TRUE(fs::is_character_file(root / "null.png"));
    }
    std::vector<std::string> left = {"folder.png", "pipe.png", "to-pipe.png"};
    if (device)
        left.insert(left.begin() + 1, "null.png");
    EXPECT_EQ(Entries(dir.path), left);
}
#endif

#ifndef _WIN32
// A new file gets the usual permissions, those of the umask, even when many
// are saved at once from several threads (as pictorn-convert does).
TEST(SafeSave, NewFilesFollowTheUmaskFromEveryThread)
{
    pictorn_test::TempDir dir;
    const mode_t mask = umask(0);
    umask(mask);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&dir, t] {
            for (int k = 0; k < 25; ++k)
                SafeSaveImage(Picture(3, 2), dir.path + "/" + std::to_string(t * 100 + k) + ".png", wxBITMAP_TYPE_PNG);
        });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_EQ(Entries(dir.path).size(), 100u);
    for (const std::string& name : Entries(dir.path))
    {
        struct stat st;
        ASSERT_EQ(stat((dir.path + "/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << name;
    }
}
#endif

TEST(SafeSave, NamesUpToTheLongestTheSystemAllows)
{
    pictorn_test::TempDir dir;
    for (size_t length : {253u, 254u, 255u})
    {
        const std::string name = std::string(length - 4, 'n') + ".png";
        const fs::path target = fs::path(dir.path) / name;
        EXPECT_TRUE(SafeSaveImage(Picture(3, 2), target.string(), wxBITMAP_TYPE_PNG)) << length;
        EXPECT_TRUE(IsPng(target)) << length;
        fs::remove(target);
    }
    EXPECT_TRUE(Entries(dir.path).empty());
}

#ifndef _WIN32
// A handler that is interrupted in the middle of writing.
class InterruptedHandler : public wxImageHandler
{
public:
    explicit InterruptedHandler(int signal) : signal(signal)
    {
        SetName("interrupted");
        SetType(wxBITMAP_TYPE_MACCURSOR);
    }
    bool SaveFile(wxImage*, wxOutputStream& stream, bool) override
    {
        stream.Write("partial", 7);
        std::raise(signal);
        return true;
    }

protected:
    bool DoCanRead(wxInputStream&) override { return false; }

private:
    int signal;
};

TEST(SafeSave, AnInterruptionRemovesTheTemporaryFile)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
    {
        pictorn_test::TempDir dir;
        const std::string target = (fs::path(dir.path) / "unit.lbm").string();
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0)
        {
            wxImage::AddHandler(new InterruptedHandler(sig));
            SafeSaveImage(Picture(2, 2), target, wxBITMAP_TYPE_MACCURSOR);
            _exit(0);  // not reached: the signal ends the process
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << sig;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_TRUE(Entries(dir.path).empty()) << "signal " << sig;
    }
}

// A save killed outright leaves its temporary file; the next save in that
// folder removes it, and only the files of processes that have ended: a live
// one's, another host's or one named otherwise stays.
TEST(SafeSave, TheTemporaryFilesOfEndedProcessesAreRemovedAtTheNextSave)
{
    pictorn_test::TempDir dir;
    const pid_t killed = fork();
    ASSERT_NE(killed, -1);
    if (killed == 0)
    {
        wxImage::AddHandler(new InterruptedHandler(SIGKILL));
        SafeSaveImage(Picture(2, 2), dir.path + "/unit.lbm", wxBITMAP_TYPE_MACCURSOR);
        _exit(0); // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<std::string> left = Entries(dir.path);
    ASSERT_EQ(left.size(), 1u);
    // .pictorn-TAG-PID-XXXXXX
    const std::string dead = left[0];
    const std::string pid = "-" + std::to_string(killed) + "-";
    const size_t at = dead.find(pid);
    ASSERT_TRUE(dead.rfind(".pictorn-", 0) == 0 && at != std::string::npos) << dead;
    const std::string prefix = dead.substr(0, at + 1); // .pictorn-TAG-

    // A process that is alive all through the save.
    const pid_t alive = fork();
    ASSERT_NE(alive, -1);
    if (alive == 0)
    {
        pause();
        _exit(0);
    }
    const std::vector<std::string> kept = {
        prefix + std::to_string(alive) + "-abcdef",             // alive
        prefix + std::to_string(getpid()) + "-abcdef",          // this process's own
        ".pictorn-00000000-" + std::to_string(killed) + "-abc", // another host's
        ".pictorn-abcdef",                                      // named otherwise
        prefix + std::to_string(killed) + "-abc",               // not a temporary file's name
    };
    for (const std::string& name : kept)
        std::ofstream(dir.path + "/" + name) << "x";
    EXPECT_TRUE(SafeSaveImage(Picture(3, 2), dir.path + "/next.png", wxBITMAP_TYPE_PNG));
    kill(alive, SIGKILL);
    waitpid(alive, &status, 0);
    std::vector<std::string> expected = kept;
    expected.push_back("next.png");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(dir.path), expected);
}

TEST(SafeSave, AFullDiskIsReportedOnce)
{
    pictorn_test::TempDir dir;
    const std::string mountPoint = dir.Mkdir("small");
    if (geteuid() != 0 || system(("mount -t tmpfs -o size=64k tmpfs '" + mountPoint + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
    const struct
    {
        wxBitmapType type;
        const char* name;
    } formats[] = {{wxBITMAP_TYPE_BMP, "big.bmp"}, {wxBITMAP_TYPE_TIFF, "big.tif"}, {wxBITMAP_TYPE_IFF, "big.lbm"}};
    for (const auto& f : formats)
    {
        // About 480 KB as BMP, far more than the disk holds, written row
        // by row by the toolkit's handlers; 256 grays in a pattern that
        // ByteRun1 cannot pack for LBM.
        wxImage picture(400, 400);
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x)
            {
                const uint8_t gray = uint8_t(x * x + y * 31);
                picture.SetRGB(x, y, gray, gray, gray);
            }
        pictorn_test::LogCapture log;
        const std::string target = mountPoint + "/" + f.name;
        EXPECT_FALSE(SafeSaveImage(picture, target, f.type)) << f.name;
        // One line: what the format's own writer adds after it (the TIFF
        // library names the scanline) is the same failure again.
        const std::string expected = std::string("Cannot save ") + f.name + ": the disk is full";
        EXPECT_EQ(log.all, std::vector<std::string>{expected}) << f.name;
        EXPECT_TRUE(Entries(mountPoint).empty()) << f.name;
    }
    system(("umount '" + mountPoint + "'").c_str());
}
#endif

#ifndef _WIN32
// What the user can act on, in one line: the file, then the cause.
TEST(SafeSave, FailuresSayWhatToDoInOneLine)
{
    pictorn_test::TempDir dir;
    const fs::path root(dir.path);
    const std::string kept = (root / "kept.png").string();
    ASSERT_TRUE(SafeSaveImage(Picture(3, 2), kept, wxBITMAP_TYPE_PNG));
    ASSERT_EQ(chmod(kept.c_str(), 0444), 0);
    const std::string before = ReadAll(kept);
    const std::string longName(300, 'n');
    const struct
    {
        std::string path;
        std::string expected;
    } cases[] = {
        // A read-only file is not replaced, even by the administrator.
        {kept, "Cannot save kept.png: the file is read-only"},
        {(root / "gone" / "unit.png").string(), "Cannot save unit.png: the folder " + (root / "gone").string() +
                                                    " does not exist"},
        {(root / (longName + ".png")).string(), "Cannot save " + longName + ".png: the name is too long"},
    };
    for (const auto& c : cases)
    {
        pictorn_test::LogCapture log;
        wxString error;
        EXPECT_FALSE(SafeSaveImage(Picture(3, 2), c.path, wxBITMAP_TYPE_PNG, &error)) << c.path;
        EXPECT_EQ(error.ToStdString(), c.expected);
        EXPECT_TRUE(log.all.empty()) << c.path;
    }
    EXPECT_EQ(ReadAll(kept), before);
    EXPECT_EQ(Entries(dir.path), std::vector<std::string>{"kept.png"});

    // The writer's own reason comes after the file's name.
    wxImage colorful(300, 1);
    for (int x = 0; x < 300; ++x)
        colorful.SetRGB(x, 0, uint8_t(x), uint8_t(x / 2), uint8_t(x * 3));
    wxString error;
    EXPECT_FALSE(SafeSaveImage(colorful, (root / "unit.lbm").string(), wxBITMAP_TYPE_IFF, &error));
    EXPECT_EQ(error.ToStdString(), "Cannot save unit.lbm: too many colors (maximum is 256)");

    EXPECT_EQ(FolderWriteProblem(dir.path).ToStdString(), "");
    EXPECT_EQ(FolderWriteProblem((root / "gone").string()).ToStdString(),
              "the folder " + (root / "gone").string() + " does not exist");
    EXPECT_EQ(Entries(dir.path), std::vector<std::string>{"kept.png"});
}
#endif

// A batch writes every file first and puts none in place before Commit, so
// that it can flush them all at once.
TEST(SaveBatch, NothingReplacedBeforeCommitAndNothingLeftAfter)
{
    pictorn_test::TempDir dir;
    const fs::path root(dir.path);
    const std::string old = (root / "0.png").string();
    ASSERT_TRUE(SafeSaveImage(Picture(5, 5), old, wxBITMAP_TYPE_PNG));
    const std::string before = ReadAll(old);
    {
        SaveBatch batch;
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t)
            threads.emplace_back([&, t] {
                for (int k = t; k < 300; k += 3)
                {
                    wxString error;
                    EXPECT_TRUE(batch.Write(Picture(3, 2), (root / (std::to_string(k) + ".png")).string(),
                                            wxBITMAP_TYPE_PNG, size_t(k), error))
                        << error;
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        wxString error;
        EXPECT_FALSE(batch.Write(Picture(3, 2), (root / "gone" / "x.png").string(), wxBITMAP_TYPE_PNG, 300, error));
        EXPECT_EQ(error.ToStdString(), "Cannot save x.png: the folder " + (root / "gone").string() + " does not exist");
        // 300 temporary files and the old picture, untouched.
        EXPECT_EQ(Entries(dir.path).size(), 301u);
        EXPECT_EQ(ReadAll(old), before);
        EXPECT_TRUE(batch.Commit().empty());
    }
    const std::vector<std::string> names = Entries(dir.path);
    ASSERT_EQ(names.size(), 300u);
    for (const std::string& name : names)
        EXPECT_TRUE(IsPng(root / name) && name.find(".pictorn-") == std::string::npos) << name;
    EXPECT_NE(ReadAll(old), before);

    // A batch that ends without Commit leaves no file behind.
    {
        SaveBatch batch;
        wxString error;
        ASSERT_TRUE(batch.Write(Picture(3, 2), (root / "late.png").string(), wxBITMAP_TYPE_PNG, 0, error));
    }
    EXPECT_EQ(Entries(dir.path).size(), 300u);
}

#ifndef _WIN32
// However many files a batch holds when it is interrupted, every one goes.
TEST(SaveBatch, AnInterruptionRemovesEveryTemporaryFile)
{
    pictorn_test::TempDir dir;
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0)
    {
        SaveBatch batch;
        for (int k = 0; k < 600; ++k)
        {
            wxString error;
            if (!batch.Write(Picture(2, 2), dir.path + "/" + std::to_string(k) + ".png", wxBITMAP_TYPE_PNG, size_t(k),
                             error))
                _exit(3);
        }
        std::raise(SIGINT);
        _exit(0); // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_TRUE(Entries(dir.path).empty()) << Entries(dir.path).size();
}
#endif

TEST(IlbmWriter, RefusesWhatTheReaderWouldRefuse)
{
    // The size is refused before a pixel is read.
    const uint8_t pixel[3] = {1, 2, 3};
    std::vector<uint8_t> file;
    lbm_writer::Messages messages;
    EXPECT_FALSE(lbm_writer::encode_ilbm(lbm_writer::RgbPicture{pixel, 8193, 8192}, nullptr, file, messages));
    EXPECT_TRUE(file.empty());
    EXPECT_EQ(messages, (lbm_writer::Messages{
                            "picture too large for an LBM file: 8193 x 8192 is more than 67108864 pixels"}));
}

} // namespace
