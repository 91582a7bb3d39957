// libFuzzer target: the Wine registry file, read line by line for the
// game's key and its folder value.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <wx/init.h>

#include "game/wine_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer toolkit;
    if (size == 0)
        return 0;
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    WineRegistryKey key;
    if (ReadWineRegistryKey(file, "SOFTWARE\\Velmora\\Warbrace", key) == RegistryStatus::Ok)
    {
        wxString folder;
        if (WineRegQueryString(key, "Installed to", folder) == RegistryStatus::Ok && folder.length() > 255)
        {
            std::fprintf(stderr, "a value of %zu characters was accepted\n", folder.length());
            std::abort();
        }
    }
    std::fclose(file);
    return 0;
}
