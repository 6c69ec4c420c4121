#include "engine/attribute_text.h"

namespace engine {

std::string AttributeText(bool encrypted, std::uint16_t a) {
    std::string text = "-------";
    if (encrypted) text[0] = '*';
    if (a & 0x01) text[1] = 'r';
    if (a & 0x04) text[2] = 's';
    if (a & 0x02) text[3] = 'h';
    if (a & 0x20) text[4] = 'a';
    if (a & 0x10) text[5] = 'D';
    if (a & 0x08) text[6] = 'V';
    return text;
}

}  // namespace engine
