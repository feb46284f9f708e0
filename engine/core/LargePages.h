#pragma once
// The heap on the kernel's 2 MiB pages where it offers them on request (Linux transparent huge
// pages in "madvise" mode, the usual default). A frame of a big crowd reads thousands of
// objects scattered over a few hundred MiB: with 4 KiB pages nearly every one of those reads
// also misses the address cache (TLB), and under a hypervisor each such miss walks two page
// tables. Elsewhere (other systems, the browser, "never") both calls do nothing.
namespace eng::memory {

// Once, early: the heap grows in large steps from now on (each can hold whole large pages),
// and what it holds already is advised.
void useLargePages();

// Advises what the heap grew by since the last call. Costs a compare unless it grew, so the
// engine calls it every frame and after a scene load.
void adviseHeapGrowth();

}  // namespace eng::memory
