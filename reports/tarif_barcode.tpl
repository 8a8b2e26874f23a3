# Time-session ticket with the session's barcode, 80 mm paper, 48 characters a line.
page width=80 margin=4 chars=48

band page_header
text MemoTitle row=0 align=center bold=yes "Сессия № [orderid]"
text MemoNote row=1 align=center "[note]"
line row=2 style=dashed

band page_footer
barcode BarCode row=0 x=6 w=36 h=5 "[barcode]"
text MemoHint row=1 align=center "Предъявите при оплате"
