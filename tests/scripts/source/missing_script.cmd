/ErrorStdOut /Korvex3ExecuteScript no_such_script.kvx
