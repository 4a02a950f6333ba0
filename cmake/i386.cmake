# Toolchain: 32-bit x86, run under the emulator because some 64-bit kernels refuse such programs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

# SSE keeps float arithmetic in single precision, as on ARM.
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# Without the library path the emulator can pick up the host's 32-bit C library and spin for ever.
# -R puts the stack at the top of the address space: AddressSanitizer covers nothing above it, and without a limit the
# emulator maps memory there once a program has loaded a module often enough.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386 -R 0xc0000000 -L /usr/i686-linux-gnu
                                  -E LD_LIBRARY_PATH=/usr/i686-linux-gnu/lib)
