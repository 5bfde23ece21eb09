// The crash report's text, section by section, the capture the reporter
// reads back, and a report built from a capture with nothing to symbolise.
#include "AppTestSupport.h"

#include "app/CrashReport.h"
#include "app/CrashReporter.h"
#include "platform/SystemInfo.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace tilvora::test {
namespace {

// Checks the crash report from both ends: the functions that make its text, against exact strings,
// and the binary capture those texts are built from. The expected strings spell out line ends,
// digit widths and spaces, so a change of layout fails here. CaptureFixture gathers records in
// stream order, which is header, modules, stack chunks and a closing chunk, and passes them
// through a pipe to ReadCrashCapture. The last test joins the two halves by giving BuildReport a
// capture with little more than a signal and two registers.
TEST(CrashReportText, signalsMapToTheClosestExceptionOfTheTable)
{
    // A stack overflow has no signal of its own on Linux but arrives as a SIGSEGV, so it is passed
    // in as a separate flag.
    struct Case {
        int signal;
        int code;
        bool overflow;
        const char* line;
    };
    // The signal code tells apart errors that share a signal, such as the integer and float
    // divisions under SIGFPE. The last two rows match nothing in the table, so the line falls back
    // to the bare signal number: SIGABRT gives 0x6, SIGFPE with code 0 gives 0x8.
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, false,
         "Exception: Access Violation (code 0xc0000005) at address 00000000DEADBEEF in thread 1F\r\n"},
        {SIGSEGV, SEGV_ACCERR, true,
         "Exception: Stack Overflow (code 0xc00000fd) at address 00000000DEADBEEF in thread 1F\r\n"},
        {SIGBUS, BUS_ADRERR, false,
         "Exception: Access Violation (code 0xc0000005) at address 00000000DEADBEEF in thread 1F\r\n"},
        {SIGBUS, BUS_ADRALN, false,
         "Exception: Data Type Misalignment (code 0x80000002) at address 00000000DEADBEEF in thread 1F\r\n"},
        {SIGFPE, FPE_INTDIV, false,
         "Exception: Integer Divide by Zero (code 0xc0000094) at address 00000000DEADBEEF in thread 1F\r\n"},
        {SIGFPE, FPE_FLTDIV, false,
         "Exception: Divide by Zero (code 0xc000008e) at address 00000000DEADBEEF in thread 1F\r\n"},
        {SIGFPE, FPE_FLTINV, false,
         "Exception: Float Invalid Operation (code 0xc0000090) at address 00000000DEADBEEF in thread 1F\r\n"},
        {SIGILL, ILL_ILLOPC, false,
         "Exception: Illegal Instruction (code 0xc000001d) at address 00000000DEADBEEF in thread 1F\r\n"},
        {SIGILL, ILL_PRVOPC, false,
         "Exception: Privileged Instruction (code 0xc0000096) at address 00000000DEADBEEF in thread 1F\r\n"},
        {SIGTRAP, TRAP_BRKPT, false,
         "Exception: Breakpoint (code 0x80000003) at address 00000000DEADBEEF in thread 1F\r\n"},
        {SIGABRT, SI_TKILL, false, "Unknown exception: (code 0x6) at address 00000000DEADBEEF in thread 1F\r\n"},
        {SIGFPE, 0, false, "Unknown exception: (code 0x8) at address 00000000DEADBEEF in thread 1F\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExceptionLine(c.signal, c.code, c.overflow, 0xDEADBEEF, 0x1F), c.line);
    EXPECT_STREQ(ExceptionName(0xC0000025), "Noncontinuable Exception");
    EXPECT_STREQ(ExceptionName(0x00000000), "Wait 0");
    // A code outside the table gives a null pointer and not an empty text, so a caller has to test
    // the result before printing it. Zero is no such code: it has a name.
    EXPECT_EQ(ExceptionName(0xC0000001), nullptr);
}

TEST(CrashReportText, moduleAndTraceLines)
{
    // The logical address is section and offset in hex, padded to four and eight digits: 15
    // becomes 000F. The closing blank line belongs to this section, which matters when the parts
    // are joined.
    EXPECT_EQ(ModuleLines("/opt/game/tilvora6", {15, 0xF94D}), "Module: tilvora6\r\nLogical Address: 000F:0000F94D\r\n\r\n");
    // Slash and backslash both separate, and the last of either kind counts.
    EXPECT_EQ(FileNamePart("C:\\games/sub\\libx.so"), "libx.so");
    EXPECT_EQ(ModuleLines("", {}), "Module: \r\nLogical Address: 0000:00000000\r\n\r\n");

    // A frame with a symbol shows the name plus the displacement in hex, 0x1A as +1A, and its
    // source file on an indented second line.
    CrashFrame named;
    named.stackPointer = 0x7FFC0000E00;
    named.pc = 0x55D4C3A2B1F0;
    named.symbol = "tilvora::Game::Step()";
    named.displacement = 0x1A;
    named.sourceFile = "/src/app/Game.cpp";
    named.line = 42;
    // Without a symbol, the logical address and the module's file name take its place, and there
    // is no source line. Either kind of frame ends with a blank line.
    CrashFrame anonymous;
    anonymous.stackPointer = 0x7FFC0000E40;
    anonymous.pc = 0x7F0012345678;
    anonymous.modulePath = "/usr/lib/libstdc++.so.6";
    anonymous.logical = {13, 0x372D3};
    EXPECT_EQ(WalkerTrace({named, anonymous}),
              "000007FFC0000E00 000055D4C3A2B1F0 tilvora::Game::Step()+1A\r\n"
              "    /src/app/Game.cpp line 42\r\n"
              "\r\n"
              "000007FFC0000E40 00007F0012345678 000D:000372D3 libstdc++.so.6\r\n"
              "\r\n");
    EXPECT_EQ(WalkFailedTrace(3), "StackWalk failed (error 3)\r\n");

    ChainFrame first{0x401000, 0x7FF0, "/bin/game", {14, 0x20}};
    // An address in no module keeps its columns: the logical address is all zeros and the line
    // ends in the space before the missing name.
    ChainFrame outside{0x1234, 0x8000, "", {}};
    EXPECT_EQ(ChainTrace({first, outside}),
              "0000000000401000  0000000000007FF0  000E:00000020 game\r\n"
              "0000000000001234  0000000000008000  0000:00000000 \r\n");
}

TEST(CrashReportText, registersInTheDialogsStyle)
{
    // Nearly all the general registers get different values, so two that are swapped in the output
    // show up. R15 has all bits set to prove that the full 64 bits are printed.
    CrashRegisters r;
    r.rax = 1, r.rbx = 2, r.rcx = 3, r.rdx = 4, r.rsi = 5, r.rdi = 6, r.rbp = 0xBB, r.rsp = 0xAA;
    r.r8 = 8, r.r9 = 9, r.r10 = 10, r.r11 = 11, r.r12 = 12, r.r13 = 13, r.r14 = 14, r.r15 = 0xFFFFFFFFFFFFFFFF;
    r.rip = 0x55D4C3A2B1F0, r.eflags = 0x10246;
    r.cs = 0x33, r.ss = 0x2B, r.ds = 0, r.es = 0, r.fs = 0, r.gs = 0;
    EXPECT_EQ(RegisterLines(r),
              "RAX:0000000000000001 RBX:0000000000000002 RCX:0000000000000003 RDX:0000000000000004\r\n"
              "RSI:0000000000000005 RDI:0000000000000006 R8:0000000000000008 R9:0000000000000009\r\n"
              "R10:000000000000000A R11:000000000000000B R12:000000000000000C R13:000000000000000D\r\n"
              "R14:000000000000000E R15:FFFFFFFFFFFFFFFF\r\n"
              "RIP:000055D4C3A2B1F0 RSP:00000000000000AA  RBP:00000000000000BB\r\n"
              "CS:0033 SS:002B DS:0000 ES:0000 FS:0000 GS:0000\r\n"
              "Flags:00010246\r\n");
}

TEST(CrashReportText, systemAndApplicationSections)
{
    SystemFacts facts;
    facts.kernel = "6.1.0 #1 SMP x86_64";
    facts.distribution = "Debian GNU/Linux 12 (bookworm)";
    facts.display = "llvmpipe, OpenGL 4.5";
    // The empty version of mpg123 is deliberate: a library without one gets no line in the section
    // below.
    facts.libraries = {{"SDL", "2.26.5"}, {"mpg123", ""}, {"OpenMPT", "0.6.9"}};
    // The libraries are the application's: without one only the system's lines.
    EXPECT_EQ(SystemSection(facts), "Linux Ver: 6.1.0 #1 SMP x86_64\r\nDistribution: Debian GNU/Linux 12 (bookworm)\r\n");
    facts.hasApplication = true;
    EXPECT_EQ(SystemSection(facts),
              "Linux Ver: 6.1.0 #1 SMP x86_64\r\nDistribution: Debian GNU/Linux 12 (bookworm)\r\n"
              "OpenGL Ver: llvmpipe, OpenGL 4.5\r\nSDL Ver: 2.26.5\r\nOpenMPT Ver: 0.6.9\r\n");

    // The time is 3,723,999 ms, that is 1 h, 2 min, 3 s and a rest of 999 ms, which is cut off and
    // not rounded up. The thread number is hex without padding.
    EXPECT_EQ(ApplicationSection("Tilvora 6", "v1.1", (3600 + 120 + 3) * 1000 + 999, false, 0x3D0),
              "Product: Tilvora 6\r\nVersion: v1.1\r\nTime Loaded: 01:02:03\r\nFullscreen: No\r\n"
              "Primary ThreadId: 3D0\r\n");
    EXPECT_NE(ApplicationSection("P", "v", 0, true, 1).find("\r\nFullscreen: Yes\r\n"), std::string::npos);

    EXPECT_EQ(DistributionFromOsRelease("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
              "Debian GNU/Linux 12 (bookworm)");
    // Without PRETTY_NAME, the name and the version are joined by a space. Values may be bare or
    // in single or double quotes.
    EXPECT_EQ(DistributionFromOsRelease("NAME=Gentoo\nVERSION='2.14'\n"), "Gentoo 2.14");
}

TEST(CrashReportText, theReportAndItsFileKeepOneCrLfPerLine)
{
    // Each part brings its own line end. Joining adds a blank line after the trace and after the
    // registers, but none after the module part, which already ends with one.
    CrashReportParts parts{"E\r\n", "M\r\n\r\n", "T\r\n", "R\r\n", "S\r\n", ""};
    // Without an application the report ends with the system section.
    EXPECT_EQ(AssembleCrashReport(parts), "E\r\nM\r\n\r\nT\r\n\r\nR\r\n\r\nS\r\n");
    parts.application = "A\r\n";
    std::string report = AssembleCrashReport(parts);
    EXPECT_EQ(report, "E\r\nM\r\n\r\nT\r\n\r\nR\r\n\r\nS\r\n\r\nA\r\n");
    EXPECT_EQ(CrashFileBytes(report), report + "\r\n");
}

TEST_F(AppFixture, theApplicationDescribesItselfForTheReport)
{
    MyGameApp& app = MakeApp();
    app.startLoadingThread = false;
    app.Init();
    clock_.advanceMs((3600 + 120 + 3) * 1000);
    // Text already in the string must survive, because the description is appended to it.
    std::string text = "before\r\n";
    app.DescribeForCrashReport(text);
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // that the text begins with this prefix.
    EXPECT_EQ(text.rfind("before\r\nProduct: Tilvora 6\r\nVersion: v1.1\r\nTime Loaded: 01:02:03\r\nFullscreen: No\r\n"
                         "Primary ThreadId: ",
                         0),
              0u)
        << text;
    char expectedThread[32];
    // On Linux the main thread's id equals the process id, so this holds as long as the test runs
    // on the main thread.
    std::snprintf(expectedThread, sizeof expectedThread, "Primary ThreadId: %X\r\n", static_cast<unsigned>(::getpid()));
    EXPECT_NE(text.find(expectedThread), std::string::npos) << text;
}

// A capture written to a pipe the way the handler writes it.
class CaptureFixture : public ::testing::Test {
protected:
    void Write(const void* data, std::size_t size)
    {
        const char* bytes = static_cast<const char*>(data);
        bytes_.insert(bytes_.end(), bytes, bytes + size);
    }

    bool ReadBack(CrashCapture& capture)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        // Small enough for the pipe's buffer.
        EXPECT_EQ(::write(fds[1], bytes_.data(), bytes_.size()), static_cast<ssize_t>(bytes_.size()));
        ::close(fds[1]);
        // The write end is closed by now, so a reader that wants more than was written meets the
        // end of the data instead of waiting forever.
        bool ok = ReadCrashCapture(fds[0], capture);
        ::close(fds[0]);
        return ok;
    }

    std::vector<char> bytes_;
};

TEST_F(CaptureFixture, aCaptureReadsBackWithItsModulesAndStack)
{
    CrashHeader header;
    header.signal = SIGSEGV;
    header.threadId = 0x1F;
    // Must agree with the number of module entries written after the header.
    header.moduleCount = 1;
    header.registers.rsp = 0x1000;
    Write(&header, sizeof header);
    CrashModuleEntry module;
    module.bias = 0x5000;
    std::strcpy(module.path, "/bin/game");
    Write(&module, sizeof module);
    // Two chunks that follow each other; a word spans their seam.
    std::uint8_t first[12], second[8];
    // Each byte holds its distance from 0x1000, so the value of a word shows which addresses it
    // was read from.
    for (int i = 0; i < 12; ++i)
        first[i] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 8; ++i)
        second[i] = static_cast<std::uint8_t>(12 + i);
    CrashChunkHeader chunk{0x1000, 12};
    Write(&chunk, sizeof chunk);
    Write(first, sizeof first);
    // 0x1000 plus 12 bytes is 0x100C, so this chunk starts exactly where the first one ended.
    chunk = {0x100C, 8};
    Write(&chunk, sizeof chunk);
    Write(second, sizeof second);
    // A chunk of size zero closes the stack.
    chunk = {0, 0};
    Write(&chunk, sizeof chunk);

    CrashCapture capture;
    ASSERT_TRUE(ReadBack(capture));
    EXPECT_EQ(capture.header.threadId, 0x1Fu);
    ASSERT_EQ(capture.modules.size(), 1u);
    EXPECT_STREQ(capture.modules[0].path, "/bin/game");
    EXPECT_EQ(capture.modules[0].bias, 0x5000u);
    std::uint64_t word = 0;
    ASSERT_TRUE(capture.ReadWord(0x1000, word));
    // The byte at the lowest address is the lowest of the word, as x86-64 stores it.
    EXPECT_EQ(word, 0x0706050403020100u);
    ASSERT_TRUE(capture.ReadWord(0x100A, word));  // 10, 11 | 12 .. 17
    EXPECT_EQ(word, 0x11100F0E0D0C0B0Au);
    EXPECT_FALSE(capture.ReadWord(0x1010, word));  // runs past the end
    // Starts four bytes below the first chunk. A word that is only partly captured is refused, not
    // filled up with zeros.
    EXPECT_FALSE(capture.ReadWord(0x0FFC, word));
}

TEST_F(CaptureFixture, aRecordWithoutTheMarkIsRefused)
{
    CrashHeader header;
    // A new header already carries the right mark, as the test above relies on, so it has to be
    // overwritten here.
    header.magic = 0x12345678;
    Write(&header, sizeof header);
    CrashCapture capture;
    EXPECT_FALSE(ReadBack(capture));
}

TEST(CrashReporterReport, nothingToSymboliseStillGivesEverySection)
{
    // No modules, no stack, no application: the module and its logical
    // address stay empty, the frame chain gives its one line.
    CrashCapture capture;
    capture.header.signal = SIGSEGV;
    capture.header.signalCode = SEGV_MAPERR;
    capture.header.threadId = 0x2A;
    // The exception line below shows this value: the address it reports is the instruction
    // pointer.
    capture.header.registers.rip = 0x1234;
    // The chain starts with RIP and RBP from the registers. With no stack captured, nothing can be
    // read at 0x8000, so it ends after that one line.
    capture.header.registers.rbp = 0x8000;
    std::string report = CrashReporter::BuildReport(capture);
    EXPECT_EQ(report.rfind("Exception: Access Violation (code 0xc0000005) at address 0000000000001234 in thread 2A\r\n"
                           "Module: \r\nLogical Address: 0000:00000000\r\n\r\n"
                           "0000000000001234  0000000000008000  0000:00000000 \r\n\r\nRAX:",
                           0),
              0u)
        << report;
    EXPECT_NE(report.find("\r\nFlags:00000000\r\n\r\nLinux Ver: "), std::string::npos);
    EXPECT_EQ(report.find("Product:"), std::string::npos);
    EXPECT_EQ(report.find("SDL Ver:"), std::string::npos);
    EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
    // With the application's record left at its defaults the path is a bare file name, relative to
    // the working directory.
    EXPECT_EQ(CrashReporter::ReportPath(capture.header.app), "crash.txt");
}

}  // namespace
}  // namespace tilvora::test
