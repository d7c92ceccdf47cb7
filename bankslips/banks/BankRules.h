#pragma once
// The 28 bank rule classes, registered by name.

namespace bankslips {

/// Registers the 28 rule classes "TqxBanco707" ... "TqxBanco094" in their order. Runs in the
/// library's start-up; again is a no-op, so tests and programs that link the bank rules alone call
/// it too.
void registerBankRules();

} // namespace bankslips
