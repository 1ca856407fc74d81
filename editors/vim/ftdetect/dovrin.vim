" Dovrin scripts: files ending in .BAS whose first line carries the marker Vyro_file.
autocmd BufRead,BufNewFile *.BAS,*.bas if getline(1) =~# '\<Vyro_file\>' | setfiletype dovrin | endif
