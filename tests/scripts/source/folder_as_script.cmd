/ErrorStdOut /Korvex3ExecuteScript include
