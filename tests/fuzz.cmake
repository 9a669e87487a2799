# SPDX-License-Identifier: GPL-3.0-or-later
# The decoding core under libFuzzer with AddressSanitizer and UBSan (clang
# only). The picture library is built with coverage and comparison tracing,
# so that the fuzzer steers by the decoders. UBSan's pointer-overflow check
# is left out there: it compares every pixel's address, each comparison
# traced, which took two thirds of the time, and AddressSanitizer already
# stops any access outside a buffer. The reference decoders only check: they
# are built without coverage and without the sanitizers, which check them in
# the sanitizer build's tests.
target_compile_options(quillamet_picture PRIVATE -fsanitize=fuzzer-no-link -fno-sanitize=pointer-overflow)
add_library(fuzz_reference OBJECT fuzz/fuzz_reference.cpp)
target_compile_options(fuzz_reference PRIVATE -fno-sanitize=address,undefined)
target_link_libraries(fuzz_reference PRIVATE quillamet_test_support)
add_executable(fuzz_decoders fuzz/fuzz_decoders.cpp $<TARGET_OBJECTS:fuzz_reference>)
target_compile_options(fuzz_decoders PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_decoders PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_decoders PRIVATE quillamet_picture quillamet_test_support)

# Disc images with mutated cue sheets and file-system sectors, opened and read
# as the data file.
add_executable(fuzz_image fuzz/fuzz_image.cpp)
target_compile_options(fuzz_image PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_image PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_image PRIVATE quillamet_picture quillamet_test_support)
