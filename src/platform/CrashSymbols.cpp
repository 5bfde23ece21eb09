// Crash symbolisation over libdw: the modules of the crashed process are
// reported at their load biases, the faulting thread is unwound with the
// modules' call-frame information over the stack the handler captured, and
// each frame gets its function and source line from the debug information.
#include "platform/CrashSymbols.h"

#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace tilvora {

// Owns one module's descriptor and the libelf handle reading through it. The handle is ended
// before the descriptor it was opened on is closed.
struct CrashSymbols::ElfFile {
    int fd = -1;
    Elf* elf = nullptr;
    ~ElfFile()
    {
        if (elf)
            elf_end(elf);
        if (fd >= 0)
            ::close(fd);
    }
};

namespace {

// The library keeps a pointer to this table instead of a copy, so it must outlive every Dwfl begun
// with it.
const Dwfl_Callbacks kDwflCallbacks = {
    nullptr,                        // find_elf: every module is reported with its file
    dwfl_standard_find_debuginfo,   // separate debug files, when installed
    dwfl_offline_section_address,
    nullptr,
};

std::string Demangle(const char* name)
{
    if (!name)
        return std::string();
    int status = 0;
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    // A plain C name such as main is not a mangled name, so demangling fails and the name is
    // returned as it stands.
    if (status != 0 || !plain)
        return name;
    std::string text = plain;
    // __cxa_demangle allocates its result with malloc, so the caller has to free it.
    std::free(plain);
    return text;
}

// The capture as a thread source for libdw's unwinder: one thread, its
// registers from the signal context, its memory from the copied stack.
struct ThreadSource {
    const CrashCapture* capture = nullptr;
    bool given = false;
};

// Lists the threads for libdw: the first call yields the faulting thread's id, the next returns 0,
// which ends the list. What is stored in threadArg is later handed to SetInitialRegisters.
pid_t NextThread(Dwfl*, void* arg, void** threadArg)
{
    auto* source = static_cast<ThreadSource*>(arg);
    if (source->given)
        return 0;
    source->given = true;
    *threadArg = arg;
    return static_cast<pid_t>(source->capture->header.threadId);
}

bool ReadMemory(Dwfl*, Dwarf_Addr address, Dwarf_Word* result, void* arg)
{
    auto* source = static_cast<ThreadSource*>(arg);
    std::uint64_t word = 0;
    // Only captured memory can be read. A word outside it makes the read fail, so unwinding cannot
    // go beyond the copied stack.
    if (!source->capture->ReadWord(address, word))
        return false;
    *result = word;
    return true;
}

bool SetInitialRegisters(Dwfl_Thread* thread, void* threadArg)
{
    const CrashRegisters& r = static_cast<ThreadSource*>(threadArg)->capture->header.registers;
    // DWARF register numbers of x86-64; 16 is the return address column.
    Dwarf_Word registers[17] = {r.rax, r.rdx, r.rcx, r.rbx, r.rsi, r.rdi, r.rbp, r.rsp, r.r8,
                                r.r9,  r.r10, r.r11, r.r12, r.r13, r.r14, r.r15, r.rip};
    // The array index is the DWARF number, which differs from the machine's own register order:
    // rdx is 1, rcx 2 and rbx 3. OnFrame relies on the same numbering when it asks for register 7,
    // rsp.
    if (!dwfl_thread_state_registers(thread, 0, 17, registers))
        return false;
    dwfl_thread_state_register_pc(thread, r.rip);
    return true;
}

const Dwfl_Thread_Callbacks kThreadCallbacks = {
    NextThread, nullptr, ReadMemory, SetInitialRegisters, nullptr, nullptr,
};

// Carries Walk's arguments through libdw's untyped callback pointer to OnFrame. It lives on Walk's
// stack, as the callbacks run only during that call.
struct WalkState {
    Dwfl* dwfl = nullptr;
    CrashSymbols* symbols = nullptr;
    std::vector<CrashFrame>* frames = nullptr;
    int maxFrames = 0;
};

// Fills in the symbol and line fields independently, so a frame may have a name but no source
// line. Whatever is not found keeps its empty default.
void Symbolise(Dwfl* dwfl, Dwarf_Addr pc, bool isActivation, CrashFrame& frame)
{
    // A return address points after the call; the call itself is one byte back.
    Dwarf_Addr lookup = isActivation || pc == 0 ? pc : pc - 1;
    Dwfl_Module* module = dwfl_addrmodule(dwfl, lookup);
    if (!module)
        return;
    GElf_Off offset = 0;
    GElf_Sym symbol;
    const char* name = dwfl_module_addrinfo(module, lookup, &offset, &symbol, nullptr, nullptr, nullptr);
    if (name) {
        frame.symbol = Demangle(name);
        // offset counts from lookup, so the byte taken off is added back. With a symbol at 0x1000
        // and a return address of 0x1010, lookup is 0x100F, offset 0xF and the displacement 0x10.
        frame.displacement = offset + (pc - lookup);
    }
    if (Dwfl_Line* line = dwfl_module_getsrc(module, lookup)) {
        int number = 0;
        if (const char* file = dwfl_lineinfo(line, nullptr, &number, nullptr, nullptr, nullptr)) {
            frame.sourceFile = file;
            frame.line = number;
        }
    }
}

int OnFrame(Dwfl_Frame* state, void* arg)
{
    auto* walk = static_cast<WalkState*>(arg);
    Dwarf_Addr pc = 0;
    bool isActivation = false;
    if (!dwfl_frame_pc(state, &pc, &isActivation))
        return DWARF_CB_ABORT;
    CrashFrame frame;
    frame.pc = pc;
    Dwarf_Word sp = 0;
    // Zero means success here, unlike dwfl_frame_pc above, which returns true. An unknown rsp
    // leaves stackPointer at 0.
    if (dwfl_frame_reg(state, 7, &sp) == 0)
        frame.stackPointer = sp;
    frame.modulePath = walk->symbols->ModuleOf(pc, frame.logical);
    Symbolise(walk->dwfl, pc, isActivation, frame);
    walk->frames->push_back(std::move(frame));
    // The limit is tested after the frame is stored, so even a maxFrames of 0 yields one frame.
    // Stopping at the limit uses the same abort code as a failure, which is why Walk judges by the
    // frames collected.
    return static_cast<int>(walk->frames->size()) >= walk->maxFrames ? DWARF_CB_ABORT : DWARF_CB_OK;
}

}  // namespace

// Keeps a reference to the capture, which must outlive this object. When no module can be
// reported, dwfl_ goes back to null: Walk then returns false with error 0, while ModuleOf and
// Chain still work because they read the files through libelf.
CrashSymbols::CrashSymbols(const CrashCapture& capture) : capture_(capture)
{
    // libelf requires this version handshake before its other calls, including those Open makes
    // later.
    elf_version(EV_CURRENT);
    // Symbols come from the files on this machine; never from the network.
    ::unsetenv("DEBUGINFOD_URLS");
    dwfl_ = dwfl_begin(&kDwflCallbacks);
    if (!dwfl_)
        return;
    dwfl_report_begin(dwfl_);
    int reported = 0;
    for (const CrashModuleEntry& module : capture_.modules) {
        if (module.path[0] != '/' || ::access(module.path, R_OK) != 0)
            continue;  // the vDSO and anything gone since
        const char* slash = std::strrchr(module.path, '/');
        // The final true makes the bias an amount added to the file's own segment addresses, not
        // the address of its first segment. The slash is certain to be found, since the path was
        // checked to begin with one.
        if (dwfl_report_elf(dwfl_, slash + 1, module.path, -1, module.bias, true))
            reported += 1;
    }
    dwfl_report_end(dwfl_, nullptr, nullptr);
    if (reported == 0) {
        dwfl_end(dwfl_);
        dwfl_ = nullptr;
    }
}

CrashSymbols::~CrashSymbols()
{
    if (dwfl_)
        dwfl_end(dwfl_);
}

// Opens each path once and keeps it in files_ until destruction, because ModuleOf runs for every
// frame over the same modules. The map owns the file, so callers must not free the result.
CrashSymbols::ElfFile* CrashSymbols::Open(const std::string& path)
{
    auto found = files_.find(path);
    if (found != files_.end())
        return found->second.get();
    auto file = std::make_unique<ElfFile>();
    if (!path.empty() && path[0] == '/') {
        file->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file->fd >= 0)
            file->elf = elf_begin(file->fd, ELF_C_READ_MMAP, nullptr);
    }
    ElfFile* result = file->elf ? file.get() : nullptr;
    files_[path] = std::move(file);
    return result;
}

// Takes the first module, in capture order, with a loadable segment around the address. A path can
// come back with logical still (0, 0), when a segment holds the address but no section does.
std::string CrashSymbols::ModuleOf(std::uint64_t address, LogicalAddress& logical)
{
    logical = LogicalAddress();
    for (const CrashModuleEntry& module : capture_.modules) {
        ElfFile* file = Open(module.path);
        if (!file || address < module.bias)
            continue;
        // Converts to the file's own addresses; the test above keeps the subtraction from
        // wrapping. With a bias of 0x7f0000000000, address 0x7f0000001234 becomes 0x1234, and in a
        // section starting at 0x1000 its offset is 0x234.
        std::uint64_t relative = address - module.bias;
        std::size_t headers = 0;
        if (elf_getphdrnum(file->elf, &headers) != 0)
            continue;
        bool inside = false;
        for (std::size_t i = 0; i < headers && !inside; ++i) {
            GElf_Phdr header;
            if (gelf_getphdr(file->elf, static_cast<int>(i), &header) && header.p_type == PT_LOAD)
                inside = relative >= header.p_vaddr && relative < header.p_vaddr + header.p_memsz;
        }
        if (!inside)
            continue;
        // The first allocated section, from the first, whose range holds it.
        for (Elf_Scn* section = elf_nextscn(file->elf, nullptr); section; section = elf_nextscn(file->elf, section)) {
            GElf_Shdr header;
            if (!gelf_getshdr(section, &header) || !(header.sh_flags & SHF_ALLOC))
                continue;
            if (header.sh_addr <= relative && relative <= header.sh_addr + header.sh_size) {
                logical.section = static_cast<int>(elf_ndxscn(section));
                logical.offset = relative - header.sh_addr;
                break;
            }
        }
        return module.path;
    }
    return std::string();
}

bool CrashSymbols::AttachThread()
{
    if (attached_)
        return true;
    // libdw keeps the pointer until dwfl_end; a reporter has one capture.
    static ThreadSource source;
    source.capture = &capture_;
    source.given = false;
    // With no ELF file given, libdw takes the architecture from the reported modules, so this must
    // follow the constructor's reporting.
    attached_ = dwfl_attach_state(dwfl_, nullptr, capture_.header.processId, &kThreadCallbacks, &source);
    return attached_;
}

bool CrashSymbols::Walk(int maxFrames, std::vector<CrashFrame>& frames, int& errorCode)
{
    frames.clear();
    errorCode = 0;
    if (!dwfl_)
        return false;
    if (!AttachThread()) {
        errorCode = dwfl_errno();
        return false;
    }
    WalkState walk;
    walk.dwfl = dwfl_;
    walk.symbols = this;
    walk.frames = &frames;
    walk.maxFrames = maxFrames;
    int result = dwfl_getthread_frames(dwfl_, static_cast<pid_t>(capture_.header.threadId), OnFrame, &walk);
    // A walk that broke off after some frames still counts as a success, and the caller gets the
    // partial stack.
    if (frames.empty()) {
        errorCode = result != 0 ? dwfl_errno() : 0;
        return false;
    }
    return true;
}

// Needs code that keeps frame pointers: the word at rbp is the caller's rbp and the word at rbp +
// 8 the return address. The faulting pc is stored before any memory is read, so a bad rbp still
// gives one entry when maxFrames is positive.
std::vector<ChainFrame> CrashSymbols::Chain(int maxFrames)
{
    std::vector<ChainFrame> chain;
    std::uint64_t pc = capture_.header.registers.rip;
    std::uint64_t frame = capture_.header.registers.rbp;
    while (static_cast<int>(chain.size()) < maxFrames) {
        ChainFrame line;
        line.pc = pc;
        line.frame = frame;
        line.modulePath = ModuleOf(pc, line.logical);
        chain.push_back(std::move(line));
        std::uint64_t next = 0;
        std::uint64_t returnAddress = 0;
        if (!capture_.ReadWord(frame, next) || !capture_.ReadWord(frame + 8, returnAddress))
            break;
        // The stack grows downward, so a caller's frame lies higher. Requiring next to rise, say
        // from 0x1000 to 0x1040, also rules out endless loops through damaged links.
        if (next % 8 != 0 || next <= frame)
            break;
        pc = returnAddress;
        frame = next;
    }
    return chain;
}

}  // namespace tilvora
