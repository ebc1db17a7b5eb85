/ErrorStdOut /Korvex3ExecuteScript {script}\..\..\..\..\examples\hanoi.kvx
