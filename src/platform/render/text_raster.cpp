#include "platform/render/text_raster.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/render/font_cache.h"

namespace {

struct Token {
  enum Kind { Word, Space, Break } kind = Word;
  int font = 0;       // 0 primary, 1 fallback
  bool solo = false;  // a character that may break on both sides (Chinese)
  std::string text;
  int width = 0;
};

struct Run {
  int font = 0;
  std::string text;
  int x = 0;
  int width = 0;
};

struct Line {
  std::vector<Run> runs;
  int width = 0;
};

struct Layout {
  std::vector<Line> lines;
  int width = 0;
  int lineSkip = 0;
  int baseline = 0;  // from a line's top
  TTF_Font* fonts[2] = {nullptr, nullptr};
  bool splitWord = false;
};

uint32_t NextCodepoint(const std::string& s, size_t& i) {
  auto c = static_cast<unsigned char>(s[i]);
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < len; ++k) {
    auto n = static_cast<unsigned char>(s[i + k]);
    if ((n & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (n & 0x3F);
  }
  i += len;
  return cp;
}

bool BreaksAnywhere(uint32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x2FFFF);
}

int Width(TTF_Font* f, const std::string& s) {
  int w = 0, h = 0;
  if (s.empty() || TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
  return w;
}

std::vector<Token> Tokenise(const std::string& text, TTF_Font* primary, TTF_Font* fallback) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    uint32_t cp = NextCodepoint(text, i);
    std::string ch = text.substr(start, i - start);
    if (cp == '\r') continue;
    if (cp == '\n') {
      out.push_back(Token{Token::Break, 0, false, {}});
      continue;
    }
    if (cp == ' ' || cp == '\t') {
      out.push_back(Token{Token::Space, 0, false, " "});
      continue;
    }
    int font = 0;
    if (fallback && !TTF_GlyphIsProvided32(primary, cp) && TTF_GlyphIsProvided32(fallback, cp)) font = 1;
    bool solo = font == 1 || BreaksAnywhere(cp);
    if (!solo && !out.empty() && out.back().kind == Token::Word && !out.back().solo && out.back().font == font) {
      out.back().text += ch;
    } else {
      out.push_back(Token{Token::Word, font, solo, ch});
    }
  }
  TTF_Font* fonts[2] = {primary, fallback};
  for (auto& t : out)
    if (t.kind != Token::Break) t.width = Width(fonts[t.font], t.text);
  return out;
}

// Splits a word wider than the line into pieces that fit, one character at a time.
std::vector<Token> SplitWord(const Token& word, TTF_Font* font, int wrap) {
  std::vector<Token> pieces;
  Token cur{Token::Word, word.font, true, ""};
  size_t i = 0;
  while (i < word.text.size()) {
    size_t start = i;
    NextCodepoint(word.text, i);
    std::string ch = word.text.substr(start, i - start);
    int w = Width(font, ch);
    if (!cur.text.empty() && cur.width + w > wrap) {
      pieces.push_back(cur);
      cur = Token{Token::Word, word.font, true, ""};
    }
    cur.text += ch;
    cur.width += w;
  }
  if (!cur.text.empty()) pieces.push_back(cur);
  return pieces;
}

Layout Build(const std::string& text, int pixelSize, bool bold, int wrap) {
  Layout L;
  FontCache::Faces faces = FontCache::Instance().Get(pixelSize, bold);
  if (!faces.primary) return L;
  L.fonts[0] = faces.primary;
  L.fonts[1] = faces.fallback;
  std::vector<Token> tokens = Tokenise(text, faces.primary, faces.fallback);

  std::vector<std::vector<Token>> lines(1);
  int lineW = 0;
  std::vector<Token> pending;  // spaces waiting for the next word on the line
  auto newLine = [&] {
    lines.emplace_back();
    lineW = 0;
    pending.clear();
  };
  auto place = [&](const Token& w) {
    int spaceW = 0;
    for (auto& s : pending) spaceW += s.width;
    if (wrap > 0 && !lines.back().empty() && lineW + spaceW + w.width > wrap) {
      newLine();
      spaceW = 0;
    }
    for (auto& s : pending) lines.back().push_back(s);
    pending.clear();
    lines.back().push_back(w);
    lineW += spaceW + w.width;
  };
  for (const Token& t : tokens) {
    if (t.kind == Token::Break) {
      newLine();
    } else if (t.kind == Token::Space) {
      pending.push_back(t);
    } else if (wrap > 0 && t.width > wrap) {
      if (!t.solo) L.splitWord = true;
      for (const Token& piece : SplitWord(t, L.fonts[t.font], wrap)) place(piece);
    } else {
      place(t);
    }
  }

  bool usesFallback = false;
  for (auto& tl : lines) {
    Line line;
    for (const Token& t : tl) {
      if (t.font == 1) usesFallback = true;
      if (!line.runs.empty() && line.runs.back().font == t.font)
        line.runs.back().text += t.text;
      else
        line.runs.push_back(Run{t.font, t.text});
    }
    int x = 0;
    for (auto& r : line.runs) {
      r.x = x;
      r.width = Width(L.fonts[r.font], r.text);
      x += r.width;
    }
    line.width = x;
    L.width = std::max(L.width, x);
    L.lines.push_back(std::move(line));
  }
  L.lineSkip = TTF_FontLineSkip(faces.primary);
  L.baseline = TTF_FontAscent(faces.primary);
  if (usesFallback) {
    L.lineSkip = std::max(L.lineSkip, TTF_FontLineSkip(faces.fallback));
    L.baseline = std::max(L.baseline, TTF_FontAscent(faces.fallback));
  }
  return L;
}

bool HasInk(const Layout& L) {
  for (auto& l : L.lines)
    if (l.width > 0) return true;
  return false;
}

// Coverage of a run copied into the block, keeping the stronger where glyphs overlap.
void Compose(SDL_Surface* dst, SDL_Surface* src, int ox, int oy) {
  for (int y = 0; y < src->h; ++y) {
    int dy = oy + y;
    if (dy < 0 || dy >= dst->h) continue;
    auto* s = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pixels) + y * src->pitch);
    auto* d = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + dy * dst->pitch);
    for (int x = 0; x < src->w; ++x) {
      int dx = ox + x;
      if (dx < 0 || dx >= dst->w) continue;
      uint32_t a = s[x] >> 24;
      if (a > (d[dx] >> 24)) d[dx] = (a << 24) | 0x00FFFFFFu;
    }
  }
}

}  // namespace

TextRaster::Size TextRaster::Measure(const std::string& utf8, int pixelSize, bool bold, int wrapWidth) {
  Layout L = Build(utf8, pixelSize, bold, wrapWidth);
  if (!L.fonts[0]) return {};
  return Size{L.width, int(L.lines.size()) * L.lineSkip, int(L.lines.size()), L.splitWord};
}

SDL_Surface* TextRaster::Render(const std::string& utf8, int pixelSize, bool bold, int wrapWidth, Align align) {
  Layout L = Build(utf8, pixelSize, bold, wrapWidth);
  if (!L.fonts[0] || !HasInk(L)) return nullptr;
  int W = std::max(1, L.width), H = std::max(1, int(L.lines.size()) * L.lineSkip);
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!out) return nullptr;
  // White everywhere, so filtering at glyph edges never pulls in a dark colour.
  SDL_FillRect(out, nullptr, 0x00FFFFFFu);
  const SDL_Color white{255, 255, 255, 255};
  for (size_t li = 0; li < L.lines.size(); ++li) {
    const Line& line = L.lines[li];
    int lx = align == Align::Left ? 0 : align == Align::Center ? (W - line.width) / 2 : W - line.width;
    int baseline = int(li) * L.lineSkip + L.baseline;
    for (const Run& r : line.runs) {
      if (r.width <= 0) continue;  // spaces only
      TTF_Font* f = L.fonts[r.font];
      SDL_Surface* rs = TTF_RenderUTF8_Blended(f, r.text.c_str(), white);
      if (!rs) continue;
      if (rs->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* conv = SDL_ConvertSurfaceFormat(rs, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(rs);
        rs = conv;
        if (!rs) continue;
      }
      Compose(out, rs, lx + r.x, baseline - TTF_FontAscent(f));
      SDL_FreeSurface(rs);
    }
  }
  return out;
}
