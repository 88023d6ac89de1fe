// Marks a hot loop to be compiled for each level of x86-64 vector registers (AVX-512, AVX2 and
// the baseline), the program taking the widest its processor has when it starts. The resolver
// that picks a clone runs before ThreadSanitizer is set up and crashes the program at its start
// under it: that build, and other processors, take the plain version.
#pragma once

#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define BELLWICK_CPU_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define BELLWICK_CPU_CLONES
#endif
