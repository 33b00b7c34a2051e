// The language table: 242 texts per language, looked up by language and text id. The same id
// carries the same meaning in every language. Texts are code page 932 bytes; the printf widths
// in them count bytes, which is why the Japanese rows keep the byte widths of the English ones
// wherever printed columns depend on them.
#pragma once

constexpr int kLangJapanese = 0;
constexpr int kLangEnglish = 1;
constexpr int kLanguageCount = 4;    // 2 and 3 are reserved: every text empty
constexpr int kLangTextCount = 242;  // text ids 0..241

// The text of row textId in the given language's table, as CP932 bytes. A language outside 0-3
// or an id outside 0-241 gives the empty text. The pointer stays valid for the whole run and is
// never null.
const char* GetLangText(int language, int textId);
