// The one-per-run states (the program's state, the protocol, the link and its port
// records, ...): each is made on first use and lives until the process ends.
// When made, each registers how it returns to its first form, so that a test can start
// every state afresh at once without knowing them all. A run never resets them.
//
// Each is reached through a function named by its noun (`Program()`, `Protocol()`,
// `Keys()`, `Files()`, `Pc()`); where that noun is its type's own name,
// `The` goes before it (`TheScreen()`, `TheReadList()`, `TheLinkPort()`).
#pragma once

namespace zz {

using RunStateReset = void (*)();

// Called once by each state when it is made.
void RegisterRunState(RunStateReset reset);

// Puts every state made so far back to its first form, the last made first. Only while
// no other thread can reach them (no interrupt routine can run any more).
void ResetRunStates();

template <typename State>
void MakeFresh(State& state) {
  state = State{};
}

// The one `State` of the run. `Tag` tells apart two states of one type; `Reset` returns
// it to its first form where assigning a fresh one cannot (atomic members).
template <typename State, typename Tag = State, void (*Reset)(State&) = &MakeFresh<State>>
State& OnePerRun() {
  static State state;
  static const bool registered = (RegisterRunState([] { Reset(state); }), true);
  (void)registered;
  return state;
}

}  // namespace zz
