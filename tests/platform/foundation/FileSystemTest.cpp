/*
 * Exercises the file helpers, the streaming atomic writer, the per-user container directories and
 * the log sink against a scratch directory from TempDir. Most file tests check two things after
 * each call: the success flag it returned, and the directory contents. A failed or abandoned write
 * must leave the target unchanged and no stray temporary file, and entriesIn counts entries to
 * show this. The Container and Log tests change process-wide settings (root override, environment
 * variable, capture hook, log file) and reset them before returning.
 */
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "tests/platform/foundation/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using core::Container;
using core::Data;
using core::Date;
using core::FileSystem;
using core::Log;

namespace {

// Counts the entries directly inside dir without recursing, so a temporary file left beside the
// target shows up as an extra entry; directory_iterator throws if dir cannot be opened.
std::size_t entriesIn(const std::string& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir))
        ++n;
    return n;
}

} // namespace

TEST(FileSystem, WriteReadReplaceAndDates) {
    TempDir tmp;
    std::string path = tmp.file("a.txt");
    // Reading or dating a path that does not exist gives an empty result instead of throwing.
    EXPECT_FALSE(FileSystem::readFile(path));
    EXPECT_FALSE(FileSystem::modificationDate(path));
    ASSERT_TRUE(FileSystem::writeAtomically(path, Data::fromString("first")));
    // The second write replaces the whole file, not just its first bytes, as the read-back of
    // "second" shows.
    ASSERT_TRUE(FileSystem::writeAtomically(path, Data::fromString("second")));
    EXPECT_EQ(FileSystem::readFile(path)->toString(), "second");
    ASSERT_TRUE(FileSystem::writeAtomically(path, Data()));
    EXPECT_TRUE(FileSystem::readFile(path)->empty());  // an empty file reads as empty data, not as missing
    // After three writes to the same path exactly one entry exists, so no replacement left a
    // temporary file behind.
    EXPECT_EQ(entriesIn(tmp.path()), 1u);

    // The half second checks that modification dates keep sub-second precision, to within 1e-6 s
    // on read-back.
    ASSERT_TRUE(FileSystem::setModificationDate(path, Date(1244531103.5)));
    EXPECT_NEAR(FileSystem::modificationDate(path)->secondsSince1970(), 1244531103.5, 1e-6);

    EXPECT_FALSE(FileSystem::readFile(tmp.path()));  // a directory is not a file
}

TEST(FileSystem, FailedWritesLeaveNothingBehind) {
    TempDir tmp;
    std::string path = tmp.file("keep.txt");
    ASSERT_TRUE(FileSystem::writeAtomically(path, Data::fromString("original")));

    // Each of these fails before any data lands: a parent that does not exist, a directory as the
    // target, a path under a regular file, and an empty path.
    EXPECT_FALSE(FileSystem::writeAtomically(tmp.file("missing/dir/x"), Data::fromString("x")));
    EXPECT_FALSE(FileSystem::writeAtomically(tmp.path(), Data::fromString("x")));  // a directory
    EXPECT_FALSE(FileSystem::writeAtomically(tmp.file("keep.txt/x"), Data::fromString("x")));
    EXPECT_FALSE(FileSystem::writeAtomically("", Data::fromString("x")));

    // A write that fails half-way (the file-size limit stands in for a full disk).
    struct rlimit old;
    // Lowering RLIMIT_FSIZE to 1024 bytes makes the 64 KiB write fail part-way; SIGXFSZ is ignored
    // first because its default action would end the test process rather than let the write return
    // an error.
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    bool written = FileSystem::writeAtomically(path, Data(std::vector<std::uint8_t>(64 * 1024, 'x')));
    // The old limit and handler go back before the result is checked, so the reads and writes that
    // follow run with the normal limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);

    // The partial data never reached the target, which keeps its earlier contents, and the single
    // entry shows the half-written temporary file was deleted as well.
    EXPECT_EQ(FileSystem::readFile(path)->toString(), "original");
    EXPECT_EQ(entriesIn(tmp.path()), 1u);  // no temporary file left

    // Mode 0555 removes write permission, so creating anything inside must fail; the mode returns
    // to 0755 before counting, leaving the scratch directory writable again.
    if (geteuid() != 0) {  // root writes into read-only directories anyway
        std::string locked = tmp.file("locked");
        ASSERT_TRUE(FileSystem::createDirectories(locked));
        chmod(locked.c_str(), 0555);
        EXPECT_FALSE(FileSystem::writeAtomically(FileSystem::join(locked, "x"), Data::fromString("x")));
        chmod(locked.c_str(), 0755);
        EXPECT_EQ(entriesIn(locked), 0u);
    }
}

TEST(FileSystem, StreamedFileAppearsWholeOnCommitOnly) {
    TempDir tmp;
    std::string path = tmp.file("capture.wav");
    ASSERT_TRUE(FileSystem::writeAtomically(path, Data::fromString("old")));
    {
        // The inner scope makes the AtomicFile go out of scope without commit; until then a reader
        // of the path still sees the old contents.
        core::AtomicFile file(path);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("ne", 2));
        EXPECT_EQ(FileSystem::readFile(path)->toString(), "old");
        // Dropped uncommitted: the old file stays and the temporary one goes.
    }
    EXPECT_EQ(FileSystem::readFile(path)->toString(), "old");
    EXPECT_EQ(entriesIn(tmp.path()), 1u);

    core::AtomicFile file(path);
    ASSERT_TRUE(file.open());
    // Writes accumulate across calls, "ne" then "w" giving "new" once committed; a failed commit
    // reports its reason through error().
    ASSERT_TRUE(file.write("ne", 2) && file.write("w", 1));
    ASSERT_TRUE(file.commit()) << file.error();
    EXPECT_EQ(FileSystem::readFile(path)->toString(), "new");
    EXPECT_EQ(entriesIn(tmp.path()), 1u);

    // An AtomicFile whose parent directory is missing already fails at open with a non-empty error
    // text, and writeAtomically passes such a text out through its optional error pointer.
    core::AtomicFile nowhere(tmp.file("missing/x"));
    EXPECT_FALSE(nowhere.open());
    EXPECT_FALSE(nowhere.error().empty());
    std::string error;
    EXPECT_FALSE(FileSystem::writeAtomically(tmp.file("missing/x"), Data::fromString("x"), &error));
    EXPECT_FALSE(error.empty());
}

TEST(FileSystem, DirectoriesAndRemoval) {
    TempDir tmp;
    std::string deep = tmp.file("a/b/c");
    EXPECT_TRUE(FileSystem::createDirectories(deep));
    EXPECT_TRUE(FileSystem::createDirectories(deep));  // already there is fine
    ASSERT_TRUE(FileSystem::writeAtomically(FileSystem::join(deep, "f"), Data::fromString("x")));
    EXPECT_FALSE(FileSystem::createDirectories(FileSystem::join(deep, "f")));  // a file is in the way
    // remove deletes a whole tree with a file at the bottom, and it also reports success for a
    // path that never existed.
    EXPECT_TRUE(FileSystem::remove(tmp.file("a")));
    EXPECT_FALSE(FileSystem::exists(tmp.file("a")));
    EXPECT_TRUE(FileSystem::remove(tmp.file("never-existed")));
    // join keeps a single separator between parts: "/x/" and "/y" give "/x/y" rather than "/x//y".
    EXPECT_EQ(FileSystem::join("/x/", "/y"), "/x/y");
}

TEST(Container, DirectoriesFollowTheRootAndAreCreated) {
    TempDir tmp;
    // Documents and Library/Caches are placed under the given root, and both directories exist on
    // disk once their paths have been asked for.
    Container::setRoot(tmp.file("box"));
    EXPECT_EQ(Container::documentsDirectory(), tmp.file("box/Documents"));
    EXPECT_EQ(Container::cachesDirectory(), tmp.file("box/Library/Caches"));
    EXPECT_TRUE(FileSystem::isDirectory(tmp.file("box/Documents")));
    EXPECT_TRUE(FileSystem::isDirectory(tmp.file("box/Library/Caches")));

    // An empty root clears the override, so root() falls back to the PELMO_CONTAINER environment
    // variable and, once that is unset, to a "pelmo" folder in the GLib user data directory.
    Container::setRoot("");
    g_setenv("PELMO_CONTAINER", tmp.file("env").c_str(), TRUE);
    EXPECT_EQ(Container::root(), tmp.file("env"));
    g_unsetenv("PELMO_CONTAINER");
    EXPECT_EQ(Container::root(), FileSystem::join(g_get_user_data_dir(), "pelmo"));
}

TEST(Log, CapturesOneLinePerCallFromAnyThread) {
    Log::ScopedCapture capture;
    std::vector<std::string> hooked;
    // The hook gets the same lines as the ScopedCapture; a newline inside a formatted argument
    // becomes a space, so "%d of %s" with 3 and "four\nlines" is one line, "3 of four lines".
    Log::setCapture([&](const std::string& line) { hooked.push_back(line); });
    Log::write("Added contact Ann to the address book.");
    Log::format("%d of %s", 3, "four\nlines");
    Log::setCapture(nullptr);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Added contact Ann to the address book.", "3 of four lines"}));
    EXPECT_EQ(hooked, capture.lines());

    // waitForLine only considers lines after mark, so lines from earlier in the test cannot match;
    // the 30 ms sleep makes the wait block until the line is written.
    std::size_t mark = Log::lineCount();
    std::thread writer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        Log::write("download finished with status 200");
    });
    auto line = Log::waitForLine(std::regex("status [0-9]+"), 5, mark);
    writer.join();
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "download finished with status 200");
    // With a 0.05 s timeout and no matching line after mark, the wait returns empty.
    EXPECT_FALSE(Log::waitForLine(std::regex("never written"), 0.05, mark));
}

TEST(Log, FileGetsEveryLine) {
    TempDir tmp;
    Log::ScopedCapture quiet;
    ASSERT_TRUE(Log::setFile(tmp.file("log.txt")));
    Log::write("one");
    Log::write("two");
    // An empty path ends file logging; the file then holds each line written meanwhile, each
    // followed by a newline.
    Log::setFile("");
    EXPECT_EQ(FileSystem::readFile(tmp.file("log.txt"))->toString(), "one\ntwo\n");
    // setFile reports failure when the log file's directory does not exist.
    EXPECT_FALSE(Log::setFile(tmp.file("no/such/dir/log.txt")));
}
