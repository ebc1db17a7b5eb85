/ErrorStdOut /Korvex3ExecuteLine "$a = 1 ? 2"
