// ConvertFile where POSIX alone can set the scene: signals, FIFOs, links,
// permission bits, a full tmpfs and /proc.
#include "convertfile.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "convertpath.h"
#include "descriptors.h"
#include "pathfiles.h"
#include "recordingbox.h"
#include "scratchfolder.h"
#include "smalldisk.h"
#include "testoptions.h"

namespace {

// ---- faults of the machine ---------------------------------------------------

// Writes a log of about Megabytes MB (one entry per line pair) to Path and
// gives what Options keep of it.
std::string WriteLargeLog(const std::string& Path, int Megabytes, const ConversionOptions& Options) {
    std::ofstream out(Path, std::ios::binary);
    std::string block, kept;
    for (int i = 0; i < 10000; ++i) {
        block += "[10:00] <Party>  Party" + std::to_string(i) + "(1)\r\nparty message\r\n";
        block += "[10:01] <Public> Public" + std::to_string(i) + "(2)\r\npublic message\r\n";
        if (Options.PartySelected())
            kept += "Party" + std::to_string(i) + ":party message\r\n";
        if (Options.PublicSelected())
            kept += "Public" + std::to_string(i) + ":public message\r\n";
    }
    std::string expected;
    for (std::size_t written = 0; written < std::size_t(Megabytes) << 20; written += block.size()) {
        out << block;
        expected += kept;
    }
    return expected;
}

// Bytes that a process has written so far, to any file.
long long BytesWrittenBy(pid_t Process) {
    std::ifstream io("/proc/" + std::to_string(Process) + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    return -1;
}

// Hides /proc from the calling process, so that unnamed files cannot be
// given a name and the output waits under a hidden one. Needs root.
bool HideProc() {
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
}

constexpr int CannotHideProc = 77;

pid_t ConvertInChild(const std::string& Path, const ConversionOptions& Options, bool WithoutProc = false) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (WithoutProc && !HideProc())
            ::_exit(CannotHideProc);
        TRecordingBox box;
        ::_exit(ConvertPath(Path, Options, box) == 1 && box.Reports == std::vector<TReport>{Completed} ? 0 : 1);
    }
    return child;
}

// Ended at any moment after its output has begun, a conversion leaves the
// earlier log byte for byte, and nothing else: after a kill, since the new
// content has no name, and after the ending signals that a person sends
// (Ctrl-C, a hang-up, kill), also where it waits under a hidden name.
TEST(ConvertFileFault, EndedPartWayLeavesTheEarlierLog) {
    struct TCase {
        const char* Name;
        bool WithoutProc;
        int Signal;
    };
    for (const TCase& c :
         {TCase{"kill", false, SIGKILL}, TCase{"term", false, SIGTERM}, TCase{"hidden-term", true, SIGTERM},
          TCase{"hidden-interrupt", true, SIGINT}, TCase{"hidden-hangup", true, SIGHUP}}) {
        SCOPED_TRACE(c.Name);
        TScratchFolder dir;
        WriteLargeLog(dir / "chat.txt", 64, Both);
        dir.File("chat.log", "earlier run\r\n");
        const pid_t child = ConvertInChild(dir / "chat.txt", Both, c.WithoutProc);
        ASSERT_GT(child, 0);
        int status = 0;
        pid_t ended = 0;
        while (BytesWrittenBy(child) <= 0 && (ended = ::waitpid(child, &status, WNOHANG)) == 0)
            ::usleep(200);
        if (ended == 0) {
            ::kill(child, c.Signal);
            ASSERT_EQ(::waitpid(child, &status, 0), child);
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == CannotHideProc) {
            std::printf("[ skipped  ] %s: cannot hide /proc here (needs root)\n", c.Name);
            continue;
        }
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.Signal)
            << "the conversion ended before it could be stopped: make the log larger";
        EXPECT_EQ(ReadBytes(dir / "chat.log"), "earlier run\r\n");
        EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"chat.log", "chat.txt"}));
    }
}

// Two conversions of one log at once, with different options: the log ends
// as one of the two results, whole, never a mix.
TEST(ConvertFileFault, TwoConversionsAtOnceLeaveOneWholeResult) {
    TScratchFolder dir;
    const std::string party = WriteLargeLog(dir / "chat.txt", 8, PartyOnly);
    std::string publicOnly;
    {
        TTextInput input = TTextInput::FromFile(InputAt(dir / "chat.txt"));
        TTextOutput output = TTextOutput::ToMemory(publicOnly);
        ConvertEntries(input, output, PublicOnly);
        ASSERT_TRUE(output.Close());
    }
    dir.File("chat.log", "earlier");
    const pid_t first = ConvertInChild(dir / "chat.txt", PartyOnly);
    const pid_t second = ConvertInChild(dir / "chat.txt", PublicOnly);
    for (pid_t child : {first, second}) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string result = ReadBytes(dir / "chat.log");
    EXPECT_TRUE(result == party || result == publicOnly) << "a mix of " << result.size() << " bytes";
    EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"chat.log", "chat.txt"}));
}

// ---- failures --------------------------------------------------------------

TEST(ConvertFileFailure, InputThatCannotBeOpenedLeavesTheOutputAlone) {
    TScratchFolder dir;
    ASSERT_EQ(::mkdir((dir / "folder.txt").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
    dir.File("missing.log", "keep me");
    for (const char* name : {"missing.txt", "folder.txt", "fifo.txt"}) {
        SCOPED_TRACE(name);
        TRecordingBox box;
        EXPECT_EQ(ConvertPath(dir / name, Both, box), 0);  // the FIFO must not block
        EXPECT_EQ(box.Reports, std::vector<TReport>{OpenFailed});
    }
    EXPECT_EQ(ReadBytes(dir / "missing.log"), "keep me");
    EXPECT_FALSE(std::filesystem::exists(dir / "folder.log"));
    EXPECT_FALSE(std::filesystem::exists(dir / "fifo.log"));
}

// The output replaces a name. When that name is the input's only one, the
// log itself would be gone: such an output is refused. A link between
// input and output is only a name, and the input keeps its bytes.
TEST(ConvertFileFailure, OutputNeverTakesTheInputsOnlyName) {
    TScratchFolder dir;
    dir.File("plain.log", OneEntry);
    dir.File("real.log", OneEntry);
    ASSERT_EQ(::symlink("real.log", (dir / "real.txt").c_str()), 0);
    for (const char* name : {"plain.log", "real.txt"}) {
        SCOPED_TRACE(name);
        TRecordingBox box;
        EXPECT_EQ(ConvertPath(dir / name, Both, box), 0);
        EXPECT_EQ(box.Reports, std::vector<TReport>{CreateFailed});
    }
    EXPECT_EQ(ReadBytes(dir / "plain.log"), OneEntry);
    EXPECT_EQ(ReadBytes(dir / "real.log"), OneEntry);

    dir.File("symbolic.txt", OneEntry);
    ASSERT_EQ(::symlink("symbolic.txt", (dir / "symbolic.log").c_str()), 0);
    dir.File("hard.txt", OneEntry);
    ASSERT_EQ(::link((dir / "hard.txt").c_str(), (dir / "hard.log").c_str()), 0);
    for (const char* name : {"symbolic", "hard"}) {
        SCOPED_TRACE(name);
        TRecordingBox box;
        EXPECT_EQ(ConvertPath(dir / (std::string(name) + ".txt"), Both, box), 1);
        EXPECT_EQ(ReadBytes(dir / (std::string(name) + ".log")), "A:a\r\n");
        EXPECT_EQ(ReadBytes(dir / (std::string(name) + ".txt")), OneEntry);
    }
}

// Root may write anywhere, so the check runs as an ordinary user.
TEST(ConvertFileFailure, OutputInAFolderWithoutWritePermission) {
    TScratchFolder dir;
    dir.File("ro/chat.txt", OneEntry);
    dir.File("ro/old.txt", OneEntry);
    dir.File("ro/old.log", "keep me");
    // A log that the user protected, in a folder that anyone may write to.
    dir.File("rw/chat.txt", OneEntry);
    dir.File("rw/chat.log", "protected");
    OpenToEveryone(dir.Path);
    for (const char* name : {"ro/chat.txt", "ro/old.txt", "ro/old.log", "rw/chat.txt", "rw/chat.log"})
        ASSERT_EQ(::chmod((dir / name).c_str(), 0444), 0);
    ASSERT_EQ(::chmod((dir / "ro").c_str(), 0555), 0);
    ASSERT_EQ(::chmod((dir / "rw").c_str(), 0777), 0);

    std::optional<int> failed = RunAsOrdinaryUser(dir.Path, [&] {
        int wrong = 0;
        for (const char* name : {"ro/chat.txt", "ro/old.txt", "rw/chat.txt"}) {
            TRecordingBox box;
            wrong += ConvertPath(dir / name, Both, box) != 0 || box.Reports != std::vector<TReport>{CreateFailed};
        }
        return wrong;
    });
    if (!failed)
        GTEST_SKIP() << "no ordinary user can reach the temporary folder here";
    EXPECT_EQ(*failed, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "ro/chat.log"));
    EXPECT_EQ(ReadBytes(dir / "ro/old.log"), "keep me");
    EXPECT_EQ(ReadBytes(dir / "rw/chat.log"), "protected");
    EXPECT_EQ(NamesIn(dir / "rw"), (std::set<std::string>{"chat.log", "chat.txt"}));
}

// A disk that fills up part-way: the earlier log stays whole, also when an
// invalid entry comes after the failure, and no trace of the new one is
// left on the disk.
TEST(ConvertFileFailure, FullDiskKeepsTheEarlierLog) {
    TScratchFolder dir;
    TSmallDisk disk(dir / "disk", 256 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "a small disk can only be mounted as root";
    std::string big;
    for (int i = 0; i < 20000; ++i)
        big += "<Party>  Name" + std::to_string(i) + "(1)\r\nsome message text\r\n";
    struct TCase {
        const char* Name;
        std::string Input;
        ConversionOptions Options;
    };
    for (const TCase& c :
         {TCase{"full", big, Both}, TCase{"then-invalid", big + "<Party>  B(1)\r\n\r\n", ExceptPlSay(Both)}}) {
        SCOPED_TRACE(c.Name);
        // The input lies on the roomy disk; only the output's disk is full.
        const std::string input = dir.File(std::string(c.Name) + ".txt", c.Input);
        const std::string copy = disk / (std::string(c.Name) + ".txt");
        ASSERT_EQ(::symlink(input.c_str(), copy.c_str()), 0);
        const std::string log = disk / (std::string(c.Name) + ".log");
        std::ofstream(log) << "earlier";
        TRecordingBox box;
        EXPECT_EQ(ConvertPath(copy, c.Options, box), 0);
        EXPECT_EQ(box.Reports, std::vector<TReport>{WriteFailed});
        EXPECT_EQ(ReadBytes(log), "earlier");
    }
    EXPECT_EQ(NamesIn(disk.Path),
              (std::set<std::string>{"full.log", "full.txt", "then-invalid.log", "then-invalid.txt"}));
}

// Reading the process's own memory at address 0 fails with EIO, which
// stands in for a disk that fails halfway through a log.
TEST(ConvertFileFailure, FailedReadIsNotTakenForTheEnd) {
    TScratchFolder dir;
    ASSERT_EQ(::symlink("/proc/self/mem", (dir / "chat.txt").c_str()), 0);
    dir.File("chat.log", "earlier");
    TRecordingBox box;
    EXPECT_EQ(ConvertPath(dir / "chat.txt", Both, box), 0);
    EXPECT_EQ(box.Reports, std::vector<TReport>{ReadFailed});
    EXPECT_EQ(ReadBytes(dir / "chat.log"), "earlier");
}

// The same, inside the conversion loop: the entries read before the
// failure are written, and the failure comes after them; of an entry that
// the failure cuts short, nothing that was still held back goes out (on
// standard output it would, as a name without its message). /proc/self/mem,
// opened as any log is and moved to where a log ends a page of this
// process's memory, reads that log; the page after it is mapped from
// beyond the end of a file, so the reads give the log and the next one
// fails with EIO.
TEST(ConvertEntries, FailedReadStopsWithTheOutputSoFar) {
    const std::string entries = "<Party>  A(1)\r\nfirst\r\n<Public> B(2)\r\nsecond\r\n";
    const struct {
        const char* Why;
        std::string Rest;  // what the log holds after the two entries
        ConversionOptions Options;
        std::size_t BlockSize;
    } cases[] = {
        {"nothing", "", Both, TTextInput::DefaultBlockSize},
        {"a header whose message has not begun", "<Party>  C(3)\r\n", ExceptPlSay(Both), TTextInput::DefaultBlockSize},
        {"a message that may yet open a remark", "<Party>  C(3)\r\n\x81", ExceptPlSay(Both),
         TTextInput::DefaultBlockSize},
        {"a header longer than a block", "<Party>  " + std::string(100, 'c') + "(3", Both, 16},
        {"a header longer than a block, its name ended", "<Party>  C(3)" + std::string(100, 'c'), Both, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        TScratchFolder dir;
        const std::string log = entries + c.Rest;
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const std::string backing = dir.File("page", std::string(page - log.size(), '\n') + log);
        const int file = ::open(backing.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(file, 0);
        void* pages = ::mmap(nullptr, 2 * page, PROT_READ, MAP_SHARED, file, 0);
        ::close(file);
        ASSERT_NE(pages, MAP_FAILED);
        TInputFile memory = InputAt("/proc/self/mem");
        ASSERT_TRUE(memory.IsOpen());
        const int descriptor = DescriptorOf("/proc/self/mem");
        ASSERT_GE(descriptor, 0);
        const auto start = reinterpret_cast<std::uintptr_t>(pages) + page - log.size();
        ASSERT_NE(::lseek(descriptor, static_cast<off_t>(start), SEEK_SET), -1);

        TTextInput input = TTextInput::FromFile(std::move(memory), c.BlockSize);
        std::string converted;
        TTextOutput output = TTextOutput::ToMemory(converted);
        try {
            ConvertEntries(input, output, c.Options);
            ADD_FAILURE() << "the failed read went unnoticed";
        } catch (const TReadFailure& failure) {
            EXPECT_EQ(failure.Error, std::error_code(EIO, std::system_category()));
        }
        EXPECT_TRUE(output.Close());
        EXPECT_EQ(converted, "A:first\r\nB:second\r\n");
        ::munmap(pages, 2 * page);
    }
}

// ---- one drop ---------------------------------------------------------------

// A POSIX folder can hold both a.txt and a.TXT; a Windows one cannot.
// a.txt and a.TXT both give a.log: in one drop the second must not replace
// what the first wrote. The same file converted again is no twin.
TEST(ConvertFileDrop, SecondInputForOneOutputIsRefused) {
    TScratchFolder dir;
    dir.File("a.txt", "<Party>  Lower(1)\r\nlower\r\n");
    dir.File("a.TXT", "<Party>  Upper(1)\r\nupper\r\n");
    TDropOutputs drop;
    TRecordingBox box;
    EXPECT_EQ(ConvertPath(dir / "a.txt", Both, box, drop), 1);
    EXPECT_EQ(ConvertPath(dir / "a.TXT", Both, box, drop), 0);
    EXPECT_EQ(ConvertPath(dir / "a.txt", PublicOnly, box, drop), 1);
    EXPECT_EQ(box.Reports, (std::vector<TReport>{Completed, OutputTaken, Completed}));
    EXPECT_EQ(ReadBytes(dir / "a.log"), "");

    // A new drop starts afresh.
    TDropOutputs next;
    EXPECT_EQ(ConvertPath(dir / "a.TXT", Both, box, next), 1);
    EXPECT_EQ(ReadBytes(dir / "a.log"), "Upper:upper\r\n");
}

// A folder that the caller holds open for the files of one listing is
// where each of them is read and written, wherever its path leads
// meanwhile, and it stays open for the next: the files of a listing come
// from, and go to, the folder that was listed.
TEST(ConvertFileDrop, HeldFolderServesEachOfItsFiles) {
    TScratchFolder dir;
    dir.File("logs/a.txt", "<Party>  A(1)\r\na\r\n");
    dir.File("logs/b.txt", "<Party>  B(1)\r\nb\r\n");
    const TFolder held(dir / "logs/a.txt");
    ASSERT_TRUE(held.IsOpen());
    TDropOutputs drop;
    TRecordingBox box;
    EXPECT_EQ(ConvertFile(TInputPath{dir / "logs/a.txt", true, &held}, Both, box, drop), 1);
    // The listed folder moves away, and another takes its path.
    ASSERT_EQ(::rename((dir / "logs").c_str(), (dir / "moved").c_str()), 0);
    dir.File("logs/b.txt", "<Party>  Other(1)\r\nother\r\n");
    EXPECT_EQ(ConvertFile(TInputPath{dir / "logs/b.txt", true, &held}, Both, box, drop), 1);
    EXPECT_EQ(box.Reports, (std::vector<TReport>{Completed, Completed}));
    EXPECT_EQ(ReadBytes(dir / "moved/a.log"), "A:a\r\n");
    EXPECT_EQ(ReadBytes(dir / "moved/b.log"), "B:b\r\n");
    EXPECT_EQ(NamesIn(dir / "logs"), std::set<std::string>{"b.txt"});
}

}  // namespace
