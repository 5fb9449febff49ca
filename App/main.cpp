#include <cstdio>

#include "Platform/Platform.hpp"

int main(int argc, char** argv) {
    lv::platform::bootstrap(argc, argv);
    std::printf("Lumivane: platform ready (%zu screen(s))\n",
                lv::platform::screens().screens().size());
    return 0;
}
