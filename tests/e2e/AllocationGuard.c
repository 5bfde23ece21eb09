/* Preloaded (LD_PRELOAD) into a process that is about to crash: ends the
 * process with exit code 86 and a message on standard error when anything
 * allocates, frees or locks a mutex while its thread runs on the alternate
 * signal stack, which is where the crash handler runs. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <stddef.h>
#include <string.h>
#include <unistd.h>

/* The C library's own entry points need no lookup, so the allocation wrappers work even before
   FindRealFunctions has run. */
extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);
extern void __libc_free(void* block);
extern void* __libc_memalign(size_t alignment, size_t size);
extern void* __libc_valloc(size_t size);

static int (*realMutexLock)(pthread_mutex_t*);
static int (*realMutexTrylock)(pthread_mutex_t*);

/* With a null first argument sigaltstack only reports the calling thread's state. A handler
   running on the ordinary stack is therefore not noticed, and a failed query counts as not on the
   signal stack. */
static int OnSignalStack(void)
{
    stack_t current;
    if (sigaltstack(NULL, &current) != 0)
        return 0;
    return (current.ss_flags & SS_ONSTACK) != 0;
}

/* Uses only calls allowed in a signal handler, and none that would come back into these wrappers. */
static void Check(const char* what)
{
    static const char prefix[] = "ALLOCATION GUARD: ";
    if (!OnSignalStack())
        return;
    (void)!write(2, prefix, sizeof prefix - 1);
    (void)!write(2, what, strlen(what));
    (void)!write(2, " inside a signal handler\n", 25);
    /* Unlike exit, this runs no exit handlers and flushes no streams, which could allocate or
       lock. */
    _exit(86);
}

/* Runs when the library is loaded. RTLD_NEXT skips this library's own definitions, so the wrappers
   do not call themselves. */
__attribute__((constructor)) static void FindRealFunctions(void)
{
    realMutexLock = (int (*)(pthread_mutex_t*))dlsym(RTLD_NEXT, "pthread_mutex_lock");
    realMutexTrylock = (int (*)(pthread_mutex_t*))dlsym(RTLD_NEXT, "pthread_mutex_trylock");
}

void* malloc(size_t size)
{
    Check("malloc");
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    Check("calloc");
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size)
{
    Check("realloc");
    return __libc_realloc(block, size);
}

/* The check comes before the block is looked at, so freeing null is caught too. */
void free(void* block)
{
    Check("free");
    __libc_free(block);
}

void* memalign(size_t alignment, size_t size)
{
    Check("memalign");
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    Check("aligned_alloc");
    return __libc_memalign(alignment, size);
}

/* Reports failure by its return value and then leaves *out untouched. */
int posix_memalign(void** out, size_t alignment, size_t size)
{
    Check("posix_memalign");
    void* block = __libc_memalign(alignment, size);
    if (!block)
        return 12; /* ENOMEM */
    *out = block;
    return 0;
}

void* valloc(size_t size)
{
    Check("valloc");
    return __libc_valloc(size);
}

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    Check("pthread_mutex_lock");
    return realMutexLock(mutex);
}

/* Counts as locking although it would not wait. */
int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
    Check("pthread_mutex_trylock");
    return realMutexTrylock(mutex);
}
