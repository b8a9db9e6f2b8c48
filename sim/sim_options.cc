/*
 * Turns the arguments of qmxsim into a SimOptions or a message saying what is wrong. A table maps
 * each switch that takes a value to a handler, which checks the text and stores it straight into
 * the SimOptions being built; the parser handles the plain flags itself. Rules that span several
 * switches are checked after the last argument, so switches may come in any order. The table also
 * yields the list of switch names, but the help text is a separate literal to be changed along
 * with it.
 */
#include "sim/sim_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include "sim/control_path.h"
#include "sim/telegram_bytes.h"

namespace zz::sim {

namespace {

constexpr size_t kVersionTextsLimit = 68 - 4;

// Takes the whole text or nothing: from_chars stops at the first character it cannot use, so "12x"
// gives none, as do an empty text and a value beyond 64 bits. A minus sign is accepted, so callers
// check the lower bound.
std::optional<int64_t> Integer(const std::string& text, int base = 10) {
  int64_t value = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  // from_chars does not take a 0x prefix, so it is skipped here; "0x1b" and "1b" both give 27. A
  // bare "0x" is not skipped and fails at the x.
  if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) begin += 2;
  const auto [at, error] = std::from_chars(begin, end, value, base);
  if (error != std::errc() || at != end || begin == end) return std::nullopt;
  return value;
}

// The upper limit keeps the result, and the result plus one, within the 32-bit int that callers
// cast to.
std::optional<int64_t> Count(const std::string& text) {
  std::optional<int64_t> value = Integer(text);
  if (!value || *value < 1 || *value > 1'000'000'000) return std::nullopt;
  return value;
}

// Seconds with decimals, as microseconds.
std::optional<int64_t> Seconds(const std::string& text) {
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  // For an empty text strtod leaves `end` on the NUL, so emptiness needs its own test. strtod also
  // reads "inf" and "nan", which isfinite turns away before the cast.
  if (text.empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > 86400) {
    return std::nullopt;
  }
  // Fractions of a microsecond are cut off: "0.25" gives 250000, "0.0000001" gives 0.
  return static_cast<int64_t>(seconds * 1e6);
}

// "N" or "N:CODE" with a telegram code of four characters.
bool CountAndTelegram(const std::string& text, int& count, Bytes& telegram, const char* fallback) {
  // Without a colon substr yields the whole text, so "7" is the count 7 with the fallback code,
  // while "6:S_FL" is 6 with S_FL. "7:" has an empty code and is refused.
  const size_t colon = text.find(':');
  const std::optional<int64_t> n = Count(text.substr(0, colon));
  if (!n) return false;
  const std::string code = colon == std::string::npos ? fallback : text.substr(colon + 1);
  if (code.size() != kCodeLength) return false;
  count = static_cast<int>(*n);
  telegram = MakeTelegram(code);
  return true;
}

using Take = std::function<bool(const std::string&)>;

// The switches that take a value, each with what it does to `options`.
std::map<std::string, Take> ValueSwitches(SimOptions& options) {
  // The handlers hold a reference to `options`, so the map must not be used once that object is
  // gone. Some store before they check, so after a false the options must be thrown away, as
  // ParseSimOptions does by returning a message.
  return {
      {"--root", [&](const std::string& v) { options.root = v; return !v.empty(); }},
      {"--pty", [&](const std::string& v) {
         options.lineKind = LineKind::kPty;
         options.linePath = v;
         return !v.empty();
       }},
      {"--device", [&](const std::string& v) {
         options.lineKind = LineKind::kDevice;
         options.linePath = v;
         return !v.empty();
       }},
      {"--listen", [&](const std::string& v) {
         options.lineKind = LineKind::kListen;
         // Splits at the last colon, because an IPv6 host has colons of its own: "[::1]:0" gives
         // port 0 and the host "[::1]", which is then stored without brackets as "::1".
         const size_t colon = v.rfind(':');
         if (colon == std::string::npos || colon == 0) return false;
         options.listenHost = v.substr(0, colon);
         if (options.listenHost.front() == '[' && options.listenHost.back() == ']') {
           options.listenHost = options.listenHost.substr(1, options.listenHost.size() - 2);
         }
         const std::optional<int64_t> port = Integer(v.substr(colon + 1));
         if (!port || *port < 0 || *port > 65535) return false;
         options.listenPort = static_cast<int>(*port);
         return true;
       }},
      {"--baud", [&](const std::string& v) {
         const std::optional<int64_t> baud = Integer(v);
         if (!baud || *baud < 50 || *baud > 4'000'000) return false;
         options.baud = static_cast<uint32_t>(*baud);
         return true;
       }},
      {"--log", [&](const std::string& v) { options.logPath = v; return !v.empty(); }},
      {"--features", [&](const std::string& v) {
         // Read as hexadecimal with or without 0x, and limited to the one byte it is cast to:
         // "100" is 256 and is refused.
         const std::optional<int64_t> flags = Integer(v, 16);
         if (!flags || *flags < 0 || *flags > 0xFF) return false;
         options.control.features = static_cast<uint8_t>(*flags);
         return true;
       }},
      {"--ident", [&](const std::string& v) { options.control.versionTexts[0] = v; return true; }},
      {"--nc-number", [&](const std::string& v) { options.control.versionTexts[1] = v; return true; }},
      {"--version3", [&](const std::string& v) { options.control.versionTexts[2] = v; return true; }},
      {"--version4", [&](const std::string& v) { options.control.versionTexts[3] = v; return true; }},
      {"--reset-time", [&](const std::string& v) {
         const std::optional<int64_t> micros = Seconds(v);
         if (!micros) return false;
         options.control.resetMicros = *micros;
         return true;
       }},
      {"--reset", [&](const std::string& v) {
         if (v != "command" && v != "power") return false;
         options.control.resetOnCommand = v == "command";
         return true;
       }},
      {"--power-cycle-after", [&](const std::string& v) {
         const std::optional<int64_t> micros = Seconds(v);
         // Zero is refused here, unlike for --reset-time. The test is on whole microseconds, so a
         // positive time below one microsecond is refused too.
         if (!micros || *micros == 0) return false;
         options.control.powerCycleAfterMicros = *micros;
         return true;
       }},
      {"--nak-block", [&](const std::string& v) {
         const std::optional<int64_t> n = Count(v);
         options.faults.nakBlock = n ? static_cast<int>(*n) : 0;
         return n.has_value();
       }},
      {"--bad-check", [&](const std::string& v) {
         const std::optional<int64_t> n = Count(v);
         options.faults.badCheckBlock = n ? static_cast<int>(*n) : 0;
         return n.has_value();
       }},
      {"--drop-byte", [&](const std::string& v) {
         const std::optional<int64_t> n = Count(v);
         options.faults.dropByteBlock = n ? static_cast<int>(*n) : 0;
         return n.has_value();
       }},
      {"--drop-zero", [&](const std::string& v) {
         const size_t colon = v.find(':');
         const std::string code = v.substr(0, colon);
         const std::optional<int64_t> n = colon == std::string::npos ? 1 : Count(v.substr(colon + 1));
         if (code.size() != kCodeLength || !n || *n == 0) return false;
         options.faults.dropZeroCode = code;
         options.faults.dropZeroTelegram = static_cast<int>(*n);
         return true;
       }},
      {"--noise", [&](const std::string& v) {
         const size_t comma = v.find(',');
         char* end = nullptr;
         const std::string chance = v.substr(0, comma);
         options.faults.noise = std::strtod(chance.c_str(), &end);
         // Written as a negated range so that "nan", which strtod accepts, is refused: both
         // comparisons with it are false.
         if (chance.empty() || *end != '\0' || !(options.faults.noise >= 0 && options.faults.noise <= 1)) {
           return false;
         }
         if (comma == std::string::npos) return true;
         const std::optional<int64_t> seed = Integer(v.substr(comma + 1));
         if (!seed || *seed < 0 || *seed > 0xFFFFFFFFll) return false;
         options.faults.noiseSeed = static_cast<uint32_t>(*seed);
         return true;
       }},
      {"--collide", [&](const std::string& v) {
         return CountAndTelegram(v, options.faults.collideTelegram, options.faults.collisionText, "M_LB");
       }},
      {"--unsolicited", [&](const std::string& v) {
         return CountAndTelegram(v, options.faults.unsolicitedBefore, options.faults.unsolicitedText, "M_LB");
       }},
      {"--error-for", [&](const std::string& v) {
         // The last equals sign divides path and error, so a path may contain one but an error
         // text may not.
         const size_t equals = v.rfind('=');
         if (equals == std::string::npos || equals == 0 || equals + 1 == v.size()) return false;
         const ResolvedPath path = ResolvePath(ControlPath{}, v.substr(0, equals));
         if (!path.path) return false;
         ErrorAnswer answer;
         const std::string what = v.substr(equals + 1);
         // What reads as an integer is an error number, anything else a text. The number has to
         // fit the single byte that ErrorTelegram gives it, so "300" is refused rather than taken
         // as a text.
         if (const std::optional<int64_t> number = Integer(what)) {
           if (*number < 0 || *number > 255) return false;
           answer.number = static_cast<int>(*number);
         } else {
           answer.text = what;
         }
         // The key is the resolved path in upper case, so "qmx:\sub\a.h" is filed as
         // "QMX:\SUB\A.H" and a lookup has to use the same form. Naming a path again replaces its
         // earlier answer.
         options.faults.errorForPath[UpperCase(PathText(*path.path))] = answer;
         return true;
       }},
      {"--silent-after", [&](const std::string& v) {
         const std::optional<int64_t> n = Count(v);
         // Stores the first telegram that gets no answer, one past the last that does: 8 becomes
         // 9.
         options.faults.silentFrom = n ? static_cast<int>(*n + 1) : 0;
         return n.has_value();
       }},
  };
}

}  // namespace

namespace {
// Switches without a value. ParseSimOptions compares against these names in its own code, so a new
// flag goes in both places; this list only feeds SimSwitchNames.
constexpr const char* kFlags[] = {"--help", "--rfc2217", "--pace", "--pace-byte-by-byte",
                                  "--refuse-existing"};
}  // namespace

// Builds the table on a throwaway SimOptions just to read its keys; no handler is called.
std::vector<std::string> SimSwitchNames() {
  std::vector<std::string> names(std::begin(kFlags), std::end(kFlags));
  SimOptions ignored;
  for (const auto& [name, take] : ValueSwitches(ignored)) names.push_back(name);
  return names;
}

std::variant<SimOptions, std::string> ParseSimOptions(const std::vector<std::string>& args) {
  SimOptions options;
  const std::map<std::string, Take> withValue = ValueSwitches(options);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Ends the parse at once, before the checks for --root and a line, so --help works alone. A
    // bad argument to its left is still reported instead.
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      return options;
    }
    if (arg == "--rfc2217") {
      options.rfc2217 = true;
      continue;
    }
    if (arg == "--pace") {
      options.pace = true;
      continue;
    }
    if (arg == "--pace-byte-by-byte") {
      options.pace = options.paceByteByByte = true;
      continue;
    }
    if (arg == "--refuse-existing") {
      options.control.refuseExisting = true;
      continue;
    }
    std::string name = arg;
    std::string value;
    bool haveValue = false;
    // Cuts at the first equals sign, so the value may contain more of them, as in
    // "--error-for=QMX:\B.H=45". A flag given as "--pace=1" matches neither the comparisons above
    // nor the table and is reported as unknown.
    if (const size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      haveValue = true;
    }
    const auto take = withValue.find(name);
    if (take == withValue.end()) return "unknown switch " + arg;
    if (!haveValue) {
      if (i + 1 >= args.size()) return name + " needs a value";
      // The next argument is the value even when it begins with dashes; the index moves past it so
      // that it is not parsed as a switch.
      value = args[++i];
    }
    if (!take->second(value)) return "bad value for " + name + ": \"" + value + "\"";
  }
  if (options.root.empty()) return "--root DIR is required";
  // lineKind keeps only the last line switch, so the arguments are gone through again to count
  // them, in both the "--pty PATH" and the "--pty=PATH" form. The same switch given twice counts
  // as two.
  size_t lines = 0;
  for (const std::string& arg : args) {
    for (const char* line : {"--pty", "--listen", "--device"}) {
      if (arg == line || arg.starts_with(std::string(line) + "=")) ++lines;
    }
  }
  if (lines != 1) return "give exactly one of --pty PATH, --listen HOST:PORT, --device PATH";
  if (options.rfc2217 && options.lineKind != LineKind::kListen) return "--rfc2217 goes with --listen";
  // Texts not given on the command line count with their defaults. By the defaults in the help
  // text that is 12 + 10 + 9 + 11 = 42 bytes; an --ident of 60 characters makes it 91, over the
  // limit of 64.
  size_t versionLength = 0;
  for (const std::string& text : options.control.versionTexts) versionLength += text.size() + 1;
  if (versionLength > kVersionTextsLimit) {
    return "the four version texts take " + std::to_string(versionLength) +
           " bytes with their NULs; at most " + std::to_string(kVersionTextsLimit) + " fit";
  }
  return options;
}

// The text repeats defaults that are set elsewhere, such as the baud rate in SimOptions.
// HelpAndReadmeNameEverySwitch looks for each switch with two spaces before it and one after,
// which the layout has to keep.
std::string SimUsage() {
  return R"(qmxsim - a simulated QMX control at the far end of a serial line

usage: qmxsim --root DIR (--pty PATH | --listen HOST:PORT [--rfc2217] | --device PATH) [options]

The control's files:
  --root DIR             serve DIR: its folders SYS, PLC and QMX are the partitions
                         "SYS:", "PLC:" and "QMX:" (missing ones are made)
The line (exactly one):
  --pty PATH             make a pseudo-terminal with a symlink to it at PATH
                         (removed at exit); point ZIZEZAZ_COM1 at PATH
  --listen HOST:PORT     accept TCP connections, one after the other (port 0: any
                         free port, named in the ready line)
  --rfc2217              with --listen: speak RFC 2217 (telnet COM-PORT), from which the
                         control learns the PC's line settings
  --device PATH          a real serial device (a null-modem cable to the PC)
  --baud N               the rate the control runs at (default 9600); on a pty and
                         over RFC 2217 the PC's ENQ is answered only at this rate
  --pace                 send and take in bytes at the line rate (10 bit times a byte)
  --pace-byte-by-byte    as --pace, each byte to the PC in a write of its own at its
                         line time, as a UART at low latency hands them on
What the control says about itself:
  --features HEX         feature flags of the parameter answer, byte 101 (default 13):
                         01 packed transfers, 02 binary transfers, 08 names keep their
                         case, 10 large telegrams ("C_CC" 3) and the extended listing
  --ident TEXT           identification, first version text (default "QMX 540 SIM")
  --nc-number TEXT       NC software number, second version text (default "517310 01")
  --version3 TEXT        third version text (default "PLC 2.04")
  --version4 TEXT        fourth version text (default "1998-06-30")
Resets:
  --reset-time SECONDS   how long the control is silent after a reset (default 5)
  --reset MODE           command: "C_CC" 1 resets the control (default);
                         power: only a power cycle does (SIGUSR1, or --power-cycle-after)
  --power-cycle-after SECONDS
                         with --reset power: the control is switched off and on this
                         long after it was asked for a reset by "C_CC" 1
Files:
  --refuse-existing      "C_FL" onto an existing file is refused with error 34
Faults (N counts from 1 over the program's life; each fires once):
  --nak-block N          answer the N-th block from the PC with NAK
  --bad-check N          send the N-th block to the PC first with a wrong check byte
  --drop-byte N          send the N-th block to the PC first with one byte missing
  --drop-zero CODE[:N]   send the N-th telegram CODE to the PC (default the first; e.g.
                         S_FL, S_DR) without the last 00h of its data, which the
                         block check cannot see
  --noise P[,SEED]       damage at most one byte per block, either way, with chance P
                         (0..1), random numbers from SEED (default 1)
  --collide N[:CODE]     answer the ENQ of the PC's N-th telegram with the control's own
                         ENQ and the telegram CODE (default M_LB; e.g. X_OK, S_FL)
  --unsolicited N[:CODE] send the telegram CODE (default M_LB; e.g. M_ZZ, unknown)
                         before the answer to the PC's N-th telegram
  --error-for PATH=ERR   answer every request naming PATH with "T_ER": ERR a number
                         (kind 1) or a text (kind 2); may be given several times
  --silent-after N       answer nothing after the PC's N-th telegram, until the
                         connection ends
Output:
  --log FILE             every telegram both ways and every event, time-stamped
  --help                 this text

Once it accepts connections qmxsim prints one line beginning with "ready" that names
where it listens. SIGINT and SIGTERM end it cleanly; SIGUSR1 is a power cycle.
)";
}

}  // namespace zz::sim
