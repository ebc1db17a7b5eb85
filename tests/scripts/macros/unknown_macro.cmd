/ErrorStdOut /Korvex3ExecuteLine "ConsoleWrite(@NoSuchMacro)"
