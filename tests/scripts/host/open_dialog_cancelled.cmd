/ErrorStdOut /Korvex3ExecuteScript
