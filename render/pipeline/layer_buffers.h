// Layer buffers: whole pages of anonymous memory, zeroed by the system, for
// the workers' renders and the parked layers.
#pragma once
#include <cstddef>
#include <cstdint>

// A zeroed buffer of `bytes` bytes (null when it cannot be had).
uint8_t* NewLayerBuffer(size_t bytes);
// Tests: `after` more buffers are made, then the next `count` cannot be had.
void FailNewLayerBuffers(int after, int count);
// Frees a buffer of NewLayerBuffer; null is allowed.
void DeleteLayerBuffer(uint8_t* buffer);
