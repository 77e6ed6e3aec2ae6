/*
 * Finds each loaded shared object whose path holds "/dri/" or "libgallium" and opens it again with
 * RTLD_NOLOAD and RTLD_NODELETE. This loads nothing new but keeps the driver mapped until the
 * process exits.
 */
#include "glDriverPin.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

void keepGlDriverLoaded() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("/dri/") != std::string::npos || name.find("libgallium") != std::string::npos) {
                static_cast<std::vector<std::string>*>(data)->push_back(name);
            }
            return 0;
        },
        &drivers);
    // RTLD_NOLOAD takes one more reference on the loaded driver; RTLD_NODELETE makes it permanent.
    for (const std::string& d : drivers) dlopen(d.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
