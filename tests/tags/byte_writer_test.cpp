// The byte writer every format writer lays its numbers and ids out with: widths, byte
// orders, numbers wider than their field, and ids cut or filled to four bytes.
#include <gtest/gtest.h>

#include "tags/util/byte_writer.h"

namespace zavrin {
namespace {

TEST(ByteWriter, NumbersIdsAndTexts) {
  struct Case {
    const char* what;
    Bytes got;
    Bytes want;
  };
  const Case cases[] = {
      {"u8", ByteWriter().u8(0xAB).take(), {0xAB}},
      {"u16 big-endian, cut to its low bytes", ByteWriter().u16_be(0x12345).take(), {0x23, 0x45}},
      {"u24 big-endian (a FLAC block length)", ByteWriter().u24_be(0xFFFFFF).take(), {0xFF, 0xFF, 0xFF}},
      {"u32 big-endian of a 64-bit size", ByteWriter().u32_be(0x1'0000'0102ull).take(), {0, 0, 1, 2}},
      {"u32 little-endian", ByteWriter().u32_le(0x01020304).take(), {4, 3, 2, 1}},
      {"u32 in either order", ByteWriter().u32(1, ByteOrder::Little).u32(1, ByteOrder::Big).take(),
       {1, 0, 0, 0, 0, 0, 0, 1}},
      {"u64 big-endian", ByteWriter().u64_be(0x0102030405060708ull).take(), {1, 2, 3, 4, 5, 6, 7, 8}},
      // 0x0FFFFFFF is the largest ID3 tag size: 7 bits in each byte.
      {"syncsafe", ByteWriter().syncsafe_u28(0x0FFFFFFF).syncsafe_u28(200).take(),
       {0x7F, 0x7F, 0x7F, 0x7F, 0, 0, 1, 0x48}},
      {"id filled with spaces", ByteWriter().fourcc("ID3").take(), {'I', 'D', '3', ' '}},
      {"id filled with zeros", ByteWriter().fourcc("TP", 0).take(), {'T', 'P', 0, 0}},
      {"id cut to four", ByteWriter().fourcc("LISTS").take(), {'L', 'I', 'S', 'T'}},
      {"id in Latin-1", ByteWriter().fourcc("\u00a9nam").take(), {0xA9, 'n', 'a', 'm'}},
      {"text as it is, then zeros", ByteWriter().text("fLaC").zeros(2).take(), {'f', 'L', 'a', 'C', 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(ByteWriter, AppendsToAGivenBufferAndPatchesInPlace) {
  Bytes out{9};
  ByteWriter(out).u16_be(0x0102).bytes(Bytes{7});
  EXPECT_EQ(out, (Bytes{9, 1, 2, 7}));
  store_be(out.data() + 1, 0xAABB, 2);
  EXPECT_EQ(out, (Bytes{9, 0xAA, 0xBB, 7}));
}

}  // namespace
}  // namespace zavrin
