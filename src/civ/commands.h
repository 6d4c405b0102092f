#pragma once
// The CI-V vocabulary: the bytes that frame a message on the bus, the addresses of the two
// stations the program knows, and the command bytes the program, the link check and the
// simulated radio use. Every frame built or read anywhere names its bytes from here.

#include <cstdint>

namespace orvex {

// The bytes that frame and answer a message, and the address of a frame for every station.
inline constexpr std::uint8_t framePreamble = 0xFE;
inline constexpr std::uint8_t frameEnd = 0xFD;
inline constexpr std::uint8_t busOk = 0xFB;
inline constexpr std::uint8_t busRefused = 0xFA;
// Sent by a station that saw a collision; a frame holding it as an address or command is void.
inline constexpr std::uint8_t busJammer = 0xFC;
inline constexpr std::uint8_t busEveryone = 0x00;

// The radio's factory address and the one the program sends from.
inline constexpr std::uint8_t radioAddress = 0x28;
inline constexpr std::uint8_t controllerAddress = 0x02;

// The radio's memory channels are numbered 1 to this.
inline constexpr int memoryChannels = 26;

namespace civ {

// The command byte of a frame. Unscoped, so that a command compares with a frame's byte as it is.
enum Command : std::uint8_t {
  TransceiveFrequency = 0x00,  // the radio announces its dial to every station
  TransceiveMode = 0x01,
  ReadFrequency = 0x03,  // the reply carries the same command and the value
  ReadMode = 0x04,
  SetFrequency = 0x05,
  SetMode = 0x06,
  SelectVfo = 0x07,     // no data: VFO mode; 00 VFO A, 01 VFO B, A0 A=B, B0 exchange
  SelectMemory = 0x08,  // no data: memory mode; one BCD byte: the channel
  VfoToMemory = 0x09,
  MemoryToVfo = 0x0A,
  ClearMemory = 0x0B,
  ReadId = 0x19,
};

// The data bytes of SelectVfo.
inline constexpr std::uint8_t vfoA = 0x00;
inline constexpr std::uint8_t vfoB = 0x01;
inline constexpr std::uint8_t vfoEqualize = 0xA0;
inline constexpr std::uint8_t vfoExchange = 0xB0;

}  // namespace civ

}  // namespace orvex
