# Turns one file into a C++ source that defines fw::assets::<FUNCTION>()
# returning its bytes. Run as:
#   cmake -DINPUT=<file> -DOUTPUT=<cpp> -DFUNCTION=<name> -P embed.cmake
foreach(var INPUT OUTPUT FUNCTION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed.cmake needs -D${var}=...")
  endif()
endforeach()
if(NOT EXISTS "${INPUT}")
  message(FATAL_ERROR "embed.cmake: missing asset ${INPUT}")
endif()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
if(hex_length EQUAL 0)
  message(FATAL_ERROR "embed.cmake: empty asset ${INPUT}")
endif()
# Sixteen bytes to a line keeps the generated file readable and the compiler fast.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")

get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}"
"// Generated from ${name} by app/assets/embed.cmake. Do not edit.
#include \"app/assets/assets.h\"

namespace fw::assets {
namespace {
constexpr std::uint8_t kData[] = {
${bytes}
};
}  // namespace

std::span<const std::uint8_t> ${FUNCTION}() { return kData; }

}  // namespace fw::assets
")
