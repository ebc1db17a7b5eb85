/ErrorStdOut /Korvex3ExecuteScript {script}\..\..\..\..\examples\word_count.kvx
