#pragma once
// CRC-32 over 32-bit values (board settings check, compile information) and classic
// 32-bit hashes over bytes (used to notice that a file behind cached data changed).

#include <QString>

#include <cstddef>
#include <cstdint>

// CRC-32 of IEEE 802.3 (reflected polynomial EDB88320). Each value is fed most
// significant byte first; read the result from CRC after CRC32Final.
void CRC32Init(uint32_t& CRC);
void CRC32Update(uint32_t& CRC, uint32_t Value);
void CRC32Final(uint32_t& CRC);

// Kind 0: djb2 (h = h * 33 + byte from 5381).
uint32_t HashDJB2(const void* Data, size_t Length);
// Kind 1: h = h ^ (h << 5) ^ byte from 5381.
uint32_t HashDJB2Xor(const void* Data, size_t Length);
// Kind 2: FNV-1 (multiply, then xor).
uint32_t HashFNV1(const void* Data, size_t Length);
// Kind 3: FNV-1a (xor, then multiply).
uint32_t HashFNV1a(const void* Data, size_t Length);
// Kind 4: sdbm (h = h * 65599 + byte from 0).
uint32_t HashSDBM(const void* Data, size_t Length);
// Kind 5: Jenkins one-at-a-time.
uint32_t HashOneAtATime(const void* Data, size_t Length);

// Hashes all bytes of the file with the routine of Kind (0..5). False, Hash unchanged,
// when the file is missing or unreadable or Kind is unknown.
bool GetFileHash(const QString& FileName, uint32_t& Hash, int32_t Kind = 0);
