/ErrorStdOut /Korvex3ExecuteScript {script} a "" b "c
