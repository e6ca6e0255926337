// Layer buffers: whole pages of anonymous memory whose writes the system
// records where it can (a write-protect that resolves itself on the first
// write to a page, read back in one call). A worker's finishing sweep then
// reads only the rows its class wrote to, instead of the whole image, most
// of which most classes leave untouched.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A zeroed buffer of `bytes` bytes (null when it cannot be had).
uint8_t* NewLayerBuffer(size_t bytes);
// Tests: `after` more buffers are made, then the next `count` cannot be had.
void FailNewLayerBuffers(int after, int count);
// Frees a buffer of NewLayerBuffer; null is allowed.
void DeleteLayerBuffer(uint8_t* buffer);
// Starts recording the buffer's writes afresh (false when they are not
// recorded: an older system, or not a layer buffer).
bool RestartWriteRecording(uint8_t* buffer);
// The rows of a `width` x `height` RGBA layer buffer written to since the
// recording was last started (1 in `rows`, 0 elsewhere); the other rows
// hold what they held then. False when the writes are not recorded: every
// row may have changed.
bool WrittenRows(const uint8_t* buffer, int width, int height, std::vector<uint8_t>& rows);
// Whether writes are recorded for new buffers (by default in the base
// edition, and in the top edition when the process runs on one core, where
// the system can). Buffers made while off are never recorded.
// Returns the setting before.
bool SetLayerWriteRecording(bool on);
bool LayerWriteRecordingAvailable();
