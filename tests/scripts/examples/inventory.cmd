/ErrorStdOut /Korvex3ExecuteScript {script}\..\..\..\..\examples\inventory.kvx
