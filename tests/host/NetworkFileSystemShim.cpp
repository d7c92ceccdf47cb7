// Preloaded into the host in its tests, makes a folder look as if it lay on another file system:
// statfs reports the type KAVRO_SHIM_FS_TYPE (a number, e.g. 0x6969 for NFS) for every path that
// begins with KAVRO_SHIM_FS_UNDER. Any other path gets its true answer.
#include <dlfcn.h>
#include <sys/statfs.h>

#include <cstdlib>
#include <cstring>

namespace {

template <typename Buffer> void pretend(const char* path, Buffer* buffer)
{
    const char* under = std::getenv("KAVRO_SHIM_FS_UNDER");
    const char* type = std::getenv("KAVRO_SHIM_FS_TYPE");
    if (under && type && *under && std::strncmp(path, under, std::strlen(under)) == 0)
        buffer->f_type = static_cast<decltype(buffer->f_type)>(std::strtoul(type, nullptr, 0));
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int statfs(const char* path, struct statfs* buffer)
{
    using Real = int (*)(const char*, struct statfs*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "statfs"));
    const int result = real(path, buffer);
    if (result == 0)
        pretend(path, buffer);
    return result;
}

__attribute__((visibility("default"))) int statfs64(const char* path, struct statfs64* buffer)
{
    using Real = int (*)(const char*, struct statfs64*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "statfs64"));
    const int result = real(path, buffer);
    if (result == 0)
        pretend(path, buffer);
    return result;
}

} // extern "C"
