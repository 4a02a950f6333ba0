# Toolchain: ARM with the EABI and software floating point, run under the emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)

# ARMv7 has atomic instructions; the compiler's default would make every atomic a call into a Linux helper.
set(CMAKE_CXX_FLAGS_INIT "-march=armv7-a -mfloat-abi=soft -Wno-psabi")

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabi -E LD_LIBRARY_PATH=/usr/arm-linux-gnueabi/lib)
