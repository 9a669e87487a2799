# The decoders under libFuzzer with AddressSanitizer and UBSan (clang only).
add_executable(fuzz_decoders fuzz/fuzz_decoders.cpp)
target_compile_options(fuzz_decoders PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_decoders PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_decoders PRIVATE quillamet_picture quillamet_test_support)
