/*
 * Turns bytes into base64 text and back. Encoding takes three bytes at a time as four characters
 * of six bits and pads the last group; decoding gathers six bits per character and emits a byte
 * whenever eight are ready. The decoder skips blanks and accepts missing padding, but throws on
 * characters outside the alphabet.
 */
#include "platform/soap/Variant.h"

#include "platform/soap/SoapError.h"

namespace soap {

namespace {
const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
} // namespace

std::string encodeBase64(const ByteList& bytes)
{
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // With one byte left, 0x41 splits into 010000 and 010000, giving "QQ==".
    if (i + 1 == bytes.size()) {
        const unsigned v = bytes[i] << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

ByteList decodeBase64(const std::string& text)
{
    ByteList out;
    unsigned acc = 0;
    int bits = 0, pad = 0;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=') {
            ++pad;
            continue;
        } else
            throw Error("Texto base64 inválido");
        // Once padding has begun, only more padding or blanks may follow.
        if (pad)
            throw Error("Texto base64 inválido");
        // Bits already emitted are never cleared: they shift out at the top, which is well defined
        // for unsigned, and the 0xFF mask hides them.
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
        }
    }
    // The bits left over are 0, 2, 4 or 6; six means a lone character in the last group, too few
    // for a byte.
    if (pad > 2 || (bits >= 6))
        throw Error("Texto base64 inválido");
    return out;
}

} // namespace soap
