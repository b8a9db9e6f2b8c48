/*
 * Holds the help text of qmxsim as one fixed string, with the switches grouped by what they
 * affect: files, line, identity, resets, faults and output. Nothing is computed or read from the
 * options, so the text has to be kept in step with the parser by hand.
 */
#include "sim/sim_options.h"

namespace zz::sim {

// A test looks for every name from SimSwitchNames in this text, with two blanks before it and one
// after. A new switch therefore needs a line of its own in the same layout. The short form -h is
// taken by the parser but is not among those names, so the test does not ask for it.
std::string SimUsage() {
  // A raw string, so quotes and line breaks stand as they are printed. It ends at the first
  // closing parenthesis followed directly by a quote, a pair that must not occur within the text.
  // The feature flags are hexadecimal and add up: the default 13 is 10 + 02 + 01, which leaves out
  // 08, and 1b would add it. Values for --features are read in the same base, with or without
  // "0x".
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
