/*
 * Carries out the text queries and commands of the server protocol against the online library.
 * query and command split "KEY=value" and try the fixed keywords first; any other key is taken as
 * a variable name, read or written through the converter. Long operations go through runOperation,
 * which starts an operation and polls it every 100 ms through the sleep hook. The count of unshown
 * boxes taken at the start of a request voids a query's answer, and it stops a variable read or
 * write when a box was raised on the way. The client list kept by LOGIN, LOGOUT and checkClients
 * decides when the close hook ends the server.
 */
#include "onl32ns/server_core.h"
#include "platform/paths.h"

#include "srvclient/protocol.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace onl32ns {

namespace {

// A text answer also carries 1 in number, so a client that reads only the number still sees that
// text came. An empty string gives number 0 and no text, the same as none().
Reply text(std::string s) {
  Reply r;
  // An empty text cannot travel as an answer: it is no answer.
  r.hasText = !s.empty();
  r.text = std::move(s);
  r.number = r.hasText ? 1 : 0;
  return r;
}
Reply none() { return Reply{}; }
Reply number(std::int64_t n) {
  Reply r;
  r.number = n;
  return r;
}

// Output longer than 255 characters is truncated by snprintf and does not overflow buf.
template <class... A> std::string format(const char* fmt, A... a) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, a...);
  return buf;
}

// Each byte is tested as unsigned char, so high-bit bytes never reach isdigit as negative values.
// An empty view fails.
bool isDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A whole unsigned decimal number that fits in 32 bits.
bool parseU32(std::string_view s, std::uint32_t& v) {
  // isDigits has already rejected empty strings, signs and spaces, so from_chars can only fail on
  // overflow: "4294967295" passes and "4294967296" fails.
  if (!isDigits(s)) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  return ec == std::errc() && p == s.data() + s.size();
}

// Only spaces and tabs are trimmed, and a string of nothing but blanks yields an empty string.
std::string trim(std::string_view s) {
  auto b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

// Empty fields are kept, so "a,,b" gives three parts and "" gives one empty part; callers can
// therefore count fields exactly.
std::vector<std::string> splitAll(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    auto at = s.find(sep, start);
    out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return out;
}

} // namespace

// A missing sleep hook becomes a no-op so that runOperation and modeCommand can call it without a
// check. The other hooks stay optional and are tested at each use.
ServerCore::ServerCore(OnlineApi& online, ServerHooks hooks) : online_(online), hooks_(std::move(hooks)) {
  if (!hooks_.sleep) hooks_.sleep = [](int) {};
}

// Only the keyword is upper-cased and the argument keeps its case. "mode=test" gives MODE and
// test, while text without '=' is all keyword with an empty argument.
void ServerCore::split(const std::string& t, std::string& keyword, std::string& arg) {
  auto eq = t.find('=');
  keyword = plat::path::toUpper(t.substr(0, eq));
  arg = eq == std::string::npos ? std::string() : t.substr(eq + 1);
}

// The trailing digits are read as the index, and digits before a dot there give the element form.
// "MW12" gives area MW and index 12; "DB5.3" gives area DB, index 5 and element 3. The parse fails
// when there are no trailing digits, when the dot has no digits before it, or when a number is
// above INT32_MAX.
bool ServerCore::parseVariable(const std::string& name, VariableRef& ref) {
  ref = VariableRef{};
  std::size_t end = name.size();
  std::size_t p = end;
  while (p > 0 && std::isdigit(static_cast<unsigned char>(name[p - 1]))) --p;
  if (p == end) return false;
  std::uint32_t first = 0;
  if (!parseU32(std::string_view(name).substr(p, end - p), first) || first > INT32_MAX) return false;
  if (p > 0 && name[p - 1] == '.') {
    std::size_t dot = p - 1;
    std::size_t q = dot;
    while (q > 0 && std::isdigit(static_cast<unsigned char>(name[q - 1]))) --q;
    std::uint32_t idx = 0;
    if (q == dot || !parseU32(std::string_view(name).substr(q, dot - q), idx) || idx > INT32_MAX)
      return false;
    ref.element = static_cast<std::int32_t>(first);
    ref.index = static_cast<std::int32_t>(idx);
    ref.area = name.substr(0, q);
  } else {
    ref.index = static_cast<std::int32_t>(first);
    ref.area = name.substr(0, p);
  }
  return true;
}

// The form is "NAME DD.MM.YY HH:MM:SS SIZE CK". "MAIN 01.02.03 04:05:06 1234 AB" gives day 1,
// month 2, year 3, 04:05:06, size 1234 and check 0xAB. The check must be one or two hex digits,
// and each date or time part must be 0..255.
bool ServerCore::parseIdent(const std::string& ident, ProgInfo& info) {
  info = ProgInfo{};
  // Cut apart from the end: check byte, size, time, date; the rest is the name.
  std::string s = trim(ident);
  std::string fields[4];
  for (int i = 0; i < 4; ++i) {
    auto at = s.find_last_of(" \t");
    if (at == std::string::npos) {
      if (i < 3) return false;
      fields[i] = s;
      s.clear();
    } else {
      fields[i] = s.substr(at + 1);
      s = trim(s.substr(0, at));
    }
  }
  const std::string& check = fields[0];
  const std::string& size = fields[1];
  const std::string& time = fields[2];
  const std::string& date = fields[3];
  std::uint32_t sz = 0;
  if (!parseU32(size, sz)) return false;
  unsigned ck = 0;
  if (check.empty() || check.size() > 2) return false;
  auto [cp, cec] = std::from_chars(check.data(), check.data() + check.size(), ck, 16);
  if (cec != std::errc() || cp != check.data() + check.size()) return false;
  auto three = [](const std::string& f, char sep, std::uint8_t out[3]) {
    auto parts = splitAll(f, sep);
    if (parts.size() != 3) return false;
    for (int i = 0; i < 3; ++i) {
      std::uint32_t v;
      if (!parseU32(parts[i], v) || v > 255) return false;
      out[i] = static_cast<std::uint8_t>(v);
    }
    return true;
  };
  std::uint8_t d[3], t[3];
  if (!three(date, '.', d) || !three(time, ':', t)) return false;
  // Names longer than eight characters are cut and shorter ones are padded with spaces. With only
  // four tokens the name is eight spaces, and info.name ends with a zero at index 8.
  std::string name = s.substr(0, 8);
  name.resize(8, ' ');
  std::memcpy(info.name, name.data(), 8);
  info.name[8] = 0;
  info.day = d[0];
  info.month = d[1];
  info.year = d[2];
  info.hour = t[0];
  info.minute = t[1];
  info.second = t[2];
  info.size = sz;
  info.check = static_cast<std::uint8_t>(ck);
  return true;
}

// op is called with kStart, then with kQuery every 100 ms while the low 16 bits of its result read
// kRunning. The upper 16 bits of every result are dropped, and the loop ends only when the
// operation stops reporting kRunning.
int ServerCore::runOperation(const std::function<int(int)>& op) {
  int r = op(kStart) & 0xFFFF;
  while (r == kRunning) {
    hooks_.sleep(100);
    r = op(kQuery) & 0xFFFF;
  }
  return r;
}

// Removes every id that the clientGone hook reports gone and returns true when any was removed.
// Without the hook nothing is removed.
bool ServerCore::removeGoneClients() {
  if (!hooks_.clientGone) return false;
  const auto before = clients_.size();
  clients_.remove_if([this](std::uint32_t id) { return hooks_.clientGone(id); });
  return clients_.size() != before;
}

// Once an endpoint id has just left and none remains, the other ids are dropped as well: clients
// {endpoint, 5} losing the endpoint leave {} and the close hook runs. The hook also runs whenever
// the list is already empty.
void ServerCore::closeAfterLeaving(bool endpointClientLeft) {
  // The last endpoint client gone: the ids of nothing that remain go too.
  if (hooks_.isEndpointId && endpointClientLeft &&
      std::none_of(clients_.begin(), clients_.end(), hooks_.isEndpointId))
    clients_.clear();
  if (clients_.empty() && hooks_.close) hooks_.close();
}

// An empty list returns at once, so the timer never closes a server that no client has logged into
// yet.
void ServerCore::checkClients() {
  if (clients_.empty()) return;
  // Only endpoint clients are found gone.
  if (removeGoneClients()) closeAfterLeaving(true);
}

// Progress is clamped to 0..99, so 100 is never posted. It is forwarded only while both the
// progress window and the progress message are nonzero, which loadCommand sets.
void ServerCore::reportProgress(int percent) {
  percent = std::clamp(percent, 0, 99);
  std::uint32_t w = progressWindow_.load(), m = progressMessage_.load();
  if (w != 0 && m != 0 && hooks_.progress) hooks_.progress(w, m, percent);
}

// Lookup order is the keywords, then SIZE_<area> for the element count of that area (0 when the
// library fails), then a variable read.
Reply ServerCore::query(const std::string& t) {
  busy_ = true;
  const std::uint64_t since = unshownBoxes();
  std::string key, arg;
  split(t, key, arg);
  bool found = false;
  Reply r = queryKeyword(key, arg, found);
  if (!found) {
    if (key.compare(0, 5, "SIZE_") == 0) {
      std::uint32_t n = 0;
      if (!online_.getMemoryElementNumber(key.substr(5), n)) n = 0;
      r = text(format("%lu", static_cast<unsigned long>(n)));
    } else {
      r = readVariable(key, since);
    }
  }
  // A query during which a box was raised (and logged, not shown) has no answer.
  if (unshownBoxes() != since) r = none();
  busy_ = false;
  return r;
}

// Unlike query, no final box check voids the answer here; writeVariable refuses by itself when a
// box appeared.
Reply ServerCore::command(const std::string& t) {
  busy_ = true;
  const std::uint64_t since = unshownBoxes();
  std::string key, arg;
  split(t, key, arg);
  bool found = false;
  Reply r = commandKeyword(key, arg, found);
  if (!found) r = writeVariable(key, arg, since);
  busy_ = false;
  return r;
}

// found stays true for every listed keyword even when its answer is none(). Only an unknown key
// clears it, and the caller then treats the key as a variable.
Reply ServerCore::queryKeyword(const std::string& key, const std::string& arg, bool& found) {
  found = true;
  if (key == "COMM") return text(serverText(online_.getComm() ? 641 : 640));
  if (key == "COMMAND") {
    TextRecord rec;
    rec.text = arg;
    runOperation([&](int k) { return online_.getCommandResponse(rec, k); });
    return text(rec.answer);
  }
  if (key == "DEV") {
    std::string dev;
    if (!online_.getDevice(dev) || dev.empty()) return text("???");
    return text(dev.substr(0, 12));
  }
  if (key == "ERROR") {
    std::uint8_t e = 0;
    // Only codes 0, 1, 2, 4 and 64 have texts, and any other code gives no answer. A failed read
    // gives text 625.
    if (runOperation([&](int k) { return online_.getError(e, k); }) != kDone) return text(serverText(625));
    switch (e) {
      case 0: return text(serverText(620));
      case 1: return text(serverText(621));
      case 2: return text(serverText(622));
      case 4: return text(serverText(623));
      case 64: return text(serverText(624));
      default: return none();
    }
  }
  if (key == "FTP<") {
    TextRecord rec;
    rec.text = arg;
    runOperation([&](int k) { return online_.ftpReadFile(rec, k); });
    return text(rec.answer);
  }
  if (key == "GETMEM") {
    // GETMEM needs "address,count,path", with address and count nonzero and count at most 65535,
    // for example "4096,16,/tmp/m.bin". A bad form answers number 0.
    auto parts = splitAll(arg, ',');
    std::uint32_t addr = 0, count = 0;
    if (parts.size() < 3 || !parseU32(trim(parts[0]), addr) || !parseU32(trim(parts[1]), count) ||
        addr == 0 || count == 0 || count > 0xFFFF)
      return number(0);
    MemoryRecord rec;
    rec.address = addr;
    rec.count = static_cast<std::uint16_t>(count);
    // The path is the rest of the value; it may itself hold commas.
    auto second = arg.find(',', arg.find(',') + 1);
    rec.filePath = trim(arg.substr(second + 1));
    if (rec.filePath.empty()) return number(0);
    int r = runOperation([&](int k) { return online_.getMemory(rec, k); });
    Reply rep = number(r == kDone ? 1 : 0);
    // The number also travels as text, so that a client reading text sees it.
    rep.text = rep.number ? "1" : "0";
    rep.hasText = true;
    return rep;
  }
  if (key == "LOADOK") return text(format("%u", loadState_));
  if (key == "MINCYCLETIME") {
    std::uint32_t ms = 0;
    if (!online_.getMinCycleTime(ms)) return none();
    return text(format("%lu", static_cast<unsigned long>(ms)));
  }
  if (key == "MODE") {
    std::uint8_t m = 0;
    // Modes 0..11 map to texts 600..611. A failed read gives 600 as well, and a higher mode gives
    // no answer.
    if (runOperation([&](int k) { return online_.getMode(m, k); }) != kDone) return text(serverText(600));
    if (m > 11) return none();
    return text(serverText(600 + m));
  }
  if (key == "OBELKERNEL") {
    std::string v;
    if (runOperation([&](int k) { return online_.getKernelVersion(v, 50, k); }) != kDone) return text("???");
    // Without a converter the raw bytes are returned. An empty result becomes one space so that
    // the answer is not dropped as empty text.
    std::string out = conv_ ? conv_->binToText(reinterpret_cast<const std::uint8_t*>(v.data()), v.size(), 50) : v;
    if (out.empty()) out = " ";
    return text(out);
  }
  if (key == "PARAMODE") {
    std::uint8_t f = 0;
    if (runOperation([&](int k) { return online_.getParaMode(f, k); }) != kDone) return text("0");
    // The flag travels as one character, '0' plus its value, so 1 gives "1". A failed read gives
    // "0".
    return text(std::string(1, static_cast<char>('0' + f)));
  }
  if (key == "PROGINFO") {
    ProgInfo pi;
    if (runOperation([&](int k) { return online_.getProgInfo(pi, k); }) != kDone) return text("???");
    // The last byte of the name is forced to zero before formatting, and an empty name gives no
    // answer. The check prints as lower-case hex with an h, so 0xAB gives "abh".
    pi.name[sizeof pi.name - 1] = 0;
    if (pi.name[0] == 0) return none();
    return text(format("%s %02i.%02i.%02i %02i:%02i:%02i %lu %02xh", pi.name, pi.day, pi.month, pi.year,
                       pi.hour, pi.minute, pi.second, static_cast<unsigned long>(pi.size),
                       static_cast<unsigned>(pi.check)));
  }
  if (key == "PTYP") {
    std::string p;
    if (!online_.getProcessor(p) || p.empty()) return text("???");
    return text(p.substr(0, 12));
  }
  if (key == "REALTIME") {
    // The two bytes become a word through the converter, in the converter's byte order. Any
    // failure answers "0".
    std::array<std::uint8_t, 2> w{};
    if (runOperation([&](int k) { return online_.getRealTimeErrorWord(w, k); }) != kDone) return text("0");
    std::uint16_t v = 0;
    if (!conv_ || !conv_->binToWord(w.data(), 2, v)) v = 0;
    return text(format("%u", static_cast<unsigned>(v)));
  }
  if (key == "TIME") {
    std::array<std::uint8_t, 4> t{};
    // A failed time read gives no answer, while a missing or failing converter gives "0".
    if (!online_.getSysTime(t)) return none();
    std::uint32_t v = 0;
    if (!conv_ || !conv_->binToLong(t.data(), 4, v)) return text("0");
    return text(format("%lu", static_cast<unsigned long>(v)));
  }
  // The version is printed with three decimals, so 1.5 gives "1.500".
  if (key == "VERS") return text(format("%4.3lf", online_.version()));
  found = false;
  return none();
}

Reply ServerCore::readVariable(const std::string& key, std::uint64_t since) {
  VariableRef ref;
  if (!parseVariable(key, ref)) return none();
  if (!online_.getSizeAndAddressOfVarValue(ref) || ref.size == 0 || ref.size >= 256) return none();
  // The description warned (a sub-element of an area without any): not read.
  if (unshownBoxes() != since) return none();
  ref.value.assign(ref.size, 0);
  if (online_.readValue(ref) != 1) return text("???");
  std::string out;
  if (!conv_ || !conv_->binToString(ref, out) || out.empty()) return text("???");
  return text(out);
}

// Writes take up to 65535 bytes, the most that the 16-bit count of MemoryRecord holds. The value
// text is converted into ref.value and written at the address that the description gave.
Reply ServerCore::writeVariable(const std::string& key, const std::string& value, std::uint64_t since) {
  VariableRef ref;
  if (!parseVariable(key, ref)) return number(0);
  if (!online_.getSizeAndAddressOfVarValue(ref) || ref.size == 0 || ref.size >= 65536) return number(0);
  // The description warned: nothing is written to an address it did not give.
  if (unshownBoxes() != since) return number(0);
  ref.value.assign(ref.size, 0);
  if (!conv_ || !conv_->stringToBin(ref, value)) return number(0);
  MemoryRecord rec;
  rec.address = ref.address;
  rec.count = static_cast<std::uint16_t>(ref.size);
  rec.data = ref.value;
  return number(runOperation([&](int k) { return online_.setMemory(rec, k); }) == kDone ? 1 : 0);
}

// After a description load the target's format is compared with format_. A different format
// rebinds the converter through selectConverter, and format_ changes only when that rebind
// succeeds.
bool ServerCore::afterIdent() {
  std::uint8_t f = 0;
  if (!online_.getTargetFormat(f)) return false;
  if (f == format_) return true;
  if (!hooks_.selectConverter || !hooks_.selectConverter(f)) return false;
  format_ = f;
  return true;
}

// An unknown keyword (mode 0) answers 0. After modes 7 and 9 the mode is read again up to six
// times, stopping as soon as it leaves 7 or 9, and success needs it to read 4.
Reply ServerCore::modeCommand(const std::string& value) {
  int mode = srv::modeOfKeyword(plat::path::toUpper(value));
  if (mode == 0) return number(0);
  auto m8 = static_cast<std::uint8_t>(mode);
  if (runOperation([&](int k) { return online_.setMode(m8, k); }) != kDone) return number(0);
  if (mode != 7 && mode != 9) return number(1);
  // TEST and CHECK end in STOP when the target accepted them. The target
  // changes mode in its own cycle (opening its interface first), so the six
  // reads are spaced rather than sent back to back.
  std::uint8_t now = m8;
  for (int i = 0; i < 6 && (now == 7 || now == 9); ++i) {
    if (i > 0) hooks_.sleep(kModeReadPauseMs);
    if (runOperation([&](int k) { return online_.getMode(now, k); }) != kDone) return number(0);
  }
  return number(now == 4 ? 1 : 0);
}

// The value is "path[,window[,message[,ident]]]". An empty window or message field counts as 0,
// which leaves progress off. loadState_, which LOADOK reports, is 0 during the load, 1 on success
// and 2 on any failure.
Reply ServerCore::loadCommand(const std::string& value) {
  loadState_ = 0;
  std::size_t c1 = value.find(',');
  std::size_t c2 = c1 == std::string::npos ? c1 : value.find(',', c1 + 1);
  std::size_t c3 = c2 == std::string::npos ? c2 : value.find(',', c2 + 1);
  DownloadRecord rec;
  rec.path = value.substr(0, c1);
  std::uint32_t window = 0, message = 0;
  auto field = [&](std::size_t from, std::size_t to) {
    if (from == std::string::npos) return std::string();
    // Gives the trimmed text after the comma at from, up to the next comma, and an empty string
    // when that comma is missing. The ident after the third comma is taken whole.
    return trim(value.substr(from + 1, to == std::string::npos ? std::string::npos : to - from - 1));
  };
  std::string w = field(c1, c2), m = field(c2, c3);
  if ((!w.empty() && !parseU32(w, window)) || (!m.empty() && !parseU32(m, message))) {
    loadState_ = 2;
    return number(0);
  }
  if (c3 != std::string::npos) {
    if (!parseIdent(value.substr(c3 + 1), rec.info)) {
      loadState_ = 2;
      return number(0);
    }
    rec.hasIdent = true;
  }
  // The progress targets are set only for the load and cleared after it, so reportProgress posts
  // nothing at any other time.
  progressWindow_ = window;
  progressMessage_ = message;
  int r = runOperation([&](int k) { return online_.loadDLF(rec, k); });
  progressWindow_ = 0;
  progressMessage_ = 0;
  loadState_ = r == kDone ? 1 : 2;
  return number(r == kDone ? 1 : 0);
}

// The leading digits of the value select the step, compared with kStart, kCancel and kQuery, and
// counting stops once the number passes 1000. Only one transfer exists at a time: a second start
// answers text 645 and leaves the first one running.
Reply ServerCore::ftpCommand(const std::string& value) {
  int kind = 0;
  std::size_t i = 0;
  while (i < value.size() && std::isdigit(static_cast<unsigned char>(value[i]))) {
    kind = kind * 10 + (value[i] - '0');
    if (kind > 1000) break;
    ++i;
  }
  std::string answer;
  int last = kFailed;
  if (kind == kStart) {
    if (transfer_) {
      transfer_->rec.setAnswer(serverText(645));
      answer = transfer_->rec.answer;
      last = kRunning;
    } else {
      transfer_ = std::make_unique<Transfer>();
      transfer_->rec.text = value;
      // The status reads "running" before the operation starts: the
      // operation writes its own status into the same buffer, and one that
      // ends before the start has answered (a short file) must find its final
      // status kept there for the poll, not overwritten by "running".
      transfer_->rec.setAnswer(serverText(643));
      // Only the low 16 bits count. A start that does not report running has already ended, so its
      // status and the answer become text 642 and the record is dropped below.
      last = online_.ftpWriteFile(transfer_->rec, kStart) & 0xFFFF;
      if (last != kRunning) transfer_->rec.setAnswer(serverText(642));
      answer = serverText(last == kRunning ? 643 : 642);
    }
  } else if (kind == kCancel && transfer_) {
    // A cancel answers "ESC" whatever the library returns, and the record is dropped unless it
    // still reports running.
    last = online_.ftpWriteFile(transfer_->rec, kCancel) & 0xFFFF;
    answer = "ESC";
  } else if (kind == kQuery && transfer_) {
    last = online_.ftpWriteFile(transfer_->rec, kQuery) & 0xFFFF;
    // A transfer that ended without a word of its own (the PLC's channel
    // could not be had) still reads "running": its last status must say
    // that it failed, since the record is gone after this answer.
    if (last != kRunning && last != kDone && std::strcmp(transfer_->rec.answer, serverText(643)) == 0)
      transfer_->rec.setAnswer(serverText(642));
    answer = transfer_->rec.answer;
  } else {
    // Any other step, or a cancel or query when no transfer exists, answers text 644.
    answer = serverText(644);
    Reply r = text(answer);
    return r;
  }
  // The record lives while the operation runs, since it writes its status there.
  if (last != kRunning) transfer_.reset();
  return text(answer);
}

Reply ServerCore::commandKeyword(const std::string& key, const std::string& arg, bool& found) {
  found = true;
  // CLOSE and FILE_S are accepted as keywords but do nothing and answer 0.
  if (key == "CLOSE" || key == "FILE_S") return number(0);
  if (key == "COMM") {
    std::string v = plat::path::toUpper(arg);
    if (v == "ON") return number(online_.setComm(1) ? 1 : 0);
    if (v == "OFF") return number(online_.setComm(0) ? 1 : 0);
    return number(0);
  }
  if (key == "ERROR") {
    // Leading digits are read with 24 bits kept as the number grows, and only the low byte is
    // sent, so "300" sends 44.
    unsigned n = 0;
    for (char c : arg) {
      if (!std::isdigit(static_cast<unsigned char>(c))) break;
      n = (n * 10 + static_cast<unsigned>(c - '0')) & 0xFFFFFF;
    }
    auto e = static_cast<std::uint8_t>(n & 0xFF);
    return number(runOperation([&](int k) { return online_.setError(e, k); }) == kDone ? 1 : 0);
  }
  if (key == "FTP>") return ftpCommand(arg);
  if (key == "IDENT") {
    if (arg.empty()) return number(0);
    if (runOperation([&](int k) { return online_.loadDDF(arg, k); }) != kDone) return number(0);
    return number(afterIdent() ? 1 : 0);
  }
  // A zero result from setDrvOptions counts as success.
  if (key == "INSTALL") return number(online_.setDrvOptions() == 0 ? 1 : 0);
  if (key == "LOAD") return loadCommand(arg);
  // Ids must be nonzero decimal 32-bit numbers, and a repeated LOGIN keeps only one entry. A
  // LOGOUT of an unknown id still sweeps out gone clients and can close the server, for example
  // when the list is already empty.
  if (key == "LOGIN" || key == "LOGOUT") {
    std::uint32_t id = 0;
    if (!parseU32(arg, id) || id == 0) return number(0);
    auto it = std::find(clients_.begin(), clients_.end(), id);
    if (key == "LOGIN") {
      if (it == clients_.end()) clients_.push_back(id);
      return number(1);
    }
    bool endpointLeft = false;
    if (it != clients_.end()) {
      endpointLeft = hooks_.isEndpointId && hooks_.isEndpointId(id);
      clients_.erase(it);
    }
    endpointLeft = removeGoneClients() || endpointLeft;
    closeAfterLeaving(endpointLeft);
    return number(1);
  }
  if (key == "MODE") return modeCommand(arg);
  // The value splits at the first comma into resource and description, so the description may
  // itself hold commas.
  if (key == "RESOURCES") {
    auto comma = arg.find(',');
    if (comma == std::string::npos) return number(0);
    std::string res = arg.substr(0, comma), ddf = arg.substr(comma + 1);
    if (runOperation([&](int k) { return online_.setResourceAndLoadDDF(res, ddf, k); }) != kDone) return number(0);
    return number(afterIdent() ? 1 : 0);
  }
  if (key == "SAVEPARA") return number(runOperation([&](int k) { return online_.savePara(k); }) == kDone ? 1 : 0);
  // The value is "address,b1,b2,...", with each byte 0..255: "4096,1,2,255" writes three bytes.
  // Unlike GETMEM, address 0 is accepted here.
  if (key == "SETMEM") {
    auto parts = splitAll(arg, ',');
    std::uint32_t addr = 0;
    if (parts.size() < 2 || !parseU32(trim(parts[0]), addr)) return number(0);
    MemoryRecord rec;
    rec.address = addr;
    for (std::size_t i = 1; i < parts.size(); ++i) {
      std::uint32_t b = 0;
      if (!parseU32(trim(parts[i]), b) || b > 255) return number(0);
      rec.data.push_back(static_cast<std::uint8_t>(b));
    }
    if (rec.data.size() > 0xFFFF) return number(0);
    rec.count = static_cast<std::uint16_t>(rec.data.size());
    return number(runOperation([&](int k) { return online_.setMemory(rec, k); }) == kDone ? 1 : 0);
  }
  found = false;
  return none();
}

} // namespace onl32ns
