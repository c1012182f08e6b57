// Drives the readers of a memory scanner in an order chosen by the input.
//
// Input layout: byte 0 gives the number n of operations (modulo 32), the next n bytes are the
// operations, the rest is the scanned buffer. The low 4 bits of an operation pick the reader;
// the high 4 bits are its argument (an offset from -8 to 7, or a choice between variants).

#include <algorithm>
#include <string>

#include "core/exception.h"
#include "fuzz_check.h"
#include "io/scanner.h"

namespace {

constexpr size_t kMaxOperations = 32;

int signedArgument(uint8_t operation) { return (operation >> 4) - 8; }

// The promises every reader keeps whether it succeeds or fails: the position never goes below
// the start, and the next byte is the buffer's byte at the position, or -1 past the end.
void checkPosition(varlo::BufferScanner &scanner, const uint8_t *buffer, int length) {
  const int position = scanner.tell();
  VARLO_FUZZ_CHECK(position >= 0);
  const int expected = position < length ? static_cast<signed char>(buffer[position]) : -1;
  VARLO_FUZZ_CHECK(scanner.lookNext() == expected);
}

void run(varlo::BufferScanner &scanner, uint8_t operation, const uint8_t *buffer, int length) {
  const int argument = signedArgument(operation);
  std::string text;
  double value = 0;
  switch (operation & 0x0f) {
    case 0:
      scanner.readInt();
      break;
    case 1:
      scanner.readInt1();
      break;
    case 2:
      scanner.readDouble();
      break;
    case 3: {
      const int before = scanner.tell();
      // A failed attempt must leave the position where it was.
      if (!scanner.tryReadDouble(value)) VARLO_FUZZ_CHECK(scanner.tell() == before);
      break;
    }
    case 4:
      scanner.readUnsigned();
      break;
    case 5: {
      const bool zeroTerminate = (operation & 0x10) != 0;
      scanner.readString(text, zeroTerminate);
      if (zeroTerminate) VARLO_FUZZ_CHECK(!text.empty() && text.back() == '\0');
      break;
    }
    case 6:
      scanner.readWord(text, (operation & 0x10) != 0 ? ",;" : nullptr);
      VARLO_FUZZ_CHECK(!text.empty() && text.back() == '\0');
      break;
    case 7: {
      const int result = scanner.readPackedShort();
      VARLO_FUZZ_CHECK(result >= 0 && result <= 127 * 256 + 255);
      break;
    }
    case 8:
      scanner.skip(argument);
      break;
    case 9:
      scanner.seek(argument, (operation >> 4) % 3);
      break;
    case 10:
      scanner.seek(argument, SEEK_CUR);
      break;
    case 11: {
      const int position = scanner.tell();
      const int byte = scanner.readByte();
      VARLO_FUZZ_CHECK(position < length && byte == buffer[position]);
      break;
    }
    case 12:
      scanner.skipString();
      break;
    case 13:
      varlo::Scanner::isSingleLine(scanner);
      break;
    case 14:
      scanner.skipSpace();
      break;
    default:
      scanner.readBinaryDword();
      break;
  }
  checkPosition(scanner, buffer, length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0 || size > static_cast<size_t>(INT32_MAX)) return 0;
  const size_t count = std::min<size_t>(data[0] % kMaxOperations, size - 1);
  const uint8_t *operations = data + 1;
  const uint8_t *buffer = operations + count;
  const int length = static_cast<int>(size - 1 - count);
  varlo::BufferScanner scanner(buffer, length);
  for (size_t i = 0; i < count; i++) {
    try {
      run(scanner, operations[i], buffer, length);
    } catch (const varlo::Exception &) {
      // Refusals are part of the readers' contract; only the position must stay sound.
      checkPosition(scanner, buffer, length);
    }
  }
  return 0;
}
