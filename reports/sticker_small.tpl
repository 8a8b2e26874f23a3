# Small item sticker, label 40 x 25 mm, 18 characters a line.
page width=40 height=25 margin=1.5 top=1 bottom=1 chars=18

band page_header
text MemoName row=0 wrap=no bold=yes "[item_name]"
text MemoPrice row=1 align=right bold=yes "[price:money]"

band page_footer
barcode barcode row=0 x=1 w=16 h=2.5 "[barcode]"
