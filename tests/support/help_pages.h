#pragma once
// The help pages as a reader reads them, and the menu paths they name
// ("View > Simulation Sheet (F8)", "Window > Cascade, Tile") found in the
// menu bar's table. The tests that use it compile the menu table
// (outside/stockbars/menus.cpp) in.
#include "menus.h"

#include <cctype>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace zerlotest::help {

// A page's text as a reader sees it: the tags are boundaries ('|': a path
// in a table cell ends with the cell), the entities are their characters and
// every run of blanks and line breaks is one blank.
inline std::string readerText(const std::string& html) {
  static const std::pair<const char*, char> kEntities[] = {{"&gt;", '>'}, {"&lt;", '<'}, {"&amp;", '&'}, {"&quot;", '"'}};
  std::string out;
  bool inTag = false;
  for (std::size_t i = 0; i < html.size(); ++i) {
    const char c = html[i];
    if (inTag) {
      inTag = c != '>';
      continue;
    }
    if (c == '<') {
      inTag = true;
      out += '|';
      continue;
    }
    bool entity = false;
    for (const auto& [name, ch] : kEntities)
      if (c == '&' && html.compare(i, std::strlen(name), name) == 0) {
        out += ch;
        i += std::strlen(name) - 1;
        entity = true;
        break;
      }
    if (entity) continue;
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    out += c;
  }
  return out;
}

// A label as the menu shows it, without the mnemonic's "&".
inline std::string plainLabel(const char* text) {
  std::string s;
  for (const char* p = text; *p; ++p)
    if (*p != '&') s += *p;
  return s;
}

struct Item {
  std::string label;
  std::string key;   // the key the menu shows beside it ("" for none)
};

// The items of each menu of the menu bar by the menu's title. Item 282 also
// carries the text the program gives it while the simulation runs.
inline std::map<std::string, std::vector<Item>> menuBar() {
  std::map<std::string, std::vector<Item>> bar;
  for (const stockbars::SubMenu& m : stockbars::menuLayout()) {
    std::vector<Item>& items = bar[plainLabel(m.title)];
    for (const stockbars::MenuItem& i : m.items) {
      if (i.id <= 0) continue;
      items.push_back({plainLabel(i.text), i.shortcut});
      if (i.id == 282) items.push_back({"Simulation aus", i.shortcut});
    }
  }
  return bar;
}

// One item a page names: its menu, its label and the key the page gives it
// in brackets ("(F8)", "(key 4)"; "" for none).
struct Named {
  std::string menu;
  std::string label;
  std::string pageKey;
  const Item* item = nullptr;  // null: the menu has no such item
};

// The paths a page's reader text names, in their order: each "Menu > Item"
// with the further items of its menu that follow it in a list (", Item").
// A path whose first item the menu does not have comes with a null item and
// the text that follows "Menu > " as its label.
inline std::vector<Named> menuPaths(const std::string& text,
                                    const std::map<std::string, std::vector<Item>>& bar = menuBar()) {
  std::string titles;
  for (const auto& [title, items] : bar) titles += (titles.empty() ? "" : "|") + title;
  const std::regex path("\\b(" + titles + ") > ");
  static const std::regex bracketKey(R"(^ \((?:key )?(F\d+|(?:Ctrl|Shift)\+\w+|Ins|Del|\d)\))");
  // The longest item that the text begins with (its label, or the label
  // without the "..." of a dialog), ending at a word's end.
  auto itemAt = [](const std::vector<Item>& items, std::string_view t, std::size_t& length) -> const Item* {
    const Item* best = nullptr;
    length = 0;
    for (const Item& e : items) {
      std::string_view l = e.label;
      for (int form = 0; form < 2; ++form) {
        if (form == 1) {
          if (l.size() < 3 || l.substr(l.size() - 3) != "...") break;
          l.remove_suffix(3);
        }
        if (t.substr(0, l.size()) != l || l.size() <= length) continue;
        if (l.size() < t.size() && std::isalnum(static_cast<unsigned char>(t[l.size()]))) continue;
        best = &e;
        length = l.size();
      }
    }
    return best;
  };
  std::vector<Named> out;
  for (std::sregex_iterator m(text.begin(), text.end(), path), end; m != end; ++m) {
    const std::string menu = (*m)[1].str();
    const std::vector<Item>& items = bar.at(menu);
    std::string_view rest = std::string_view(text).substr(std::size_t(m->position(0) + m->length(0)));
    std::size_t length = 0;
    const Item* item = itemAt(items, rest, length);
    if (!item) {
      out.push_back({menu, std::string(rest.substr(0, 40)), "", nullptr});
      continue;
    }
    for (;;) {
      Named n{menu, item->label, "", item};
      rest = rest.substr(length);
      std::cmatch k;
      if (std::regex_search(rest.data(), rest.data() + rest.size(), k, bracketKey)) {
        n.pageKey = k[1].str();
        rest = rest.substr(std::size_t(k.length(0)));
      }
      out.push_back(n);
      if (rest.substr(0, 2) != ", ") break;
      item = itemAt(items, rest.substr(2), length);
      if (!item) break;
      rest = rest.substr(2);
    }
  }
  return out;
}

} // namespace zerlotest::help
