// Progress lines for the end-to-end tests (test runs only, see
// test_signals.cpp): the program tells a test on its error output when what
// it waits for is on the screen, so that the test need not guess a time.
#pragma once

// "tervisol-test: <what> <count>" once `what` ("rendered", "start choices",
// "progress closed") is on the screen, when TERVISOL_TEST_SIGNALS is set in
// the environment; nothing otherwise.
void SignalTestProgress(const char* what);
// With TERVISOL_TEST_SIGNALS set, a line "tervisol-test: shown <count>" for
// each requester shown (it sets the requesters' test hooks). Start-up calls
// it once.
void InstallTestSignals();
